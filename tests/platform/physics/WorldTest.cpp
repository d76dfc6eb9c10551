/*
 * Follows the life of the physics world, which is absent in a new engine, appears on first use and
 * ends with its engine. Adding a collider or setting gravity brings it into being, and
 * PhysicsWorld::Current then returns the same object even once it is empty. The tests watch this
 * through Current, the collider and body counts, and raycasts.
 */
#include "PhysicsFixture.h"

namespace {

using namespace physics_test;

TEST(PhysicsWorldTest, EachEngineHasItsOwnWorldThatEndsWithIt) {
    {
        Engine engine;
        EXPECT_EQ(PhysicsWorld::Current(), nullptr);
        Box("Old", {0, 0, 5});
        auto world = PhysicsWorld::Current();
        ASSERT_NE(world, nullptr);
        EXPECT_EQ(world->colliderCount(), 1);
        EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    }
    EXPECT_EQ(PhysicsWorld::Current(), nullptr);
    Engine engine;
    EXPECT_EQ(PhysicsWorld::Current(), nullptr);
    // Queries must cope with there being no world, and Old from the ended engine must not be
    // found.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    EXPECT_TRUE(Physics::OverlapSphere({0, 0, 5}, 2).empty());
    Box("New", {0, 0, 8});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject()->name(), "New");
    EXPECT_EQ(PhysicsWorld::Current()->colliderCount(), 1);
}

TEST(PhysicsWorldTest, TheWorldLivesAsLongAsItsEngine) {
    Engine engine;
    // Setting gravity is enough to create the world, before any collider exists.
    Physics::SetGravity({0, -20, 0});
    PhysicsWorld* world = PhysicsWorld::Current();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(&engine.Service<PhysicsWorld>(), world);
    GameObject* a = Box("A", {0, 0, 0});
    Body(a);
    EXPECT_EQ(world->bodyCount(), 1);
    Object::DestroyImmediate(a);
    // Both counts drop at once, without a frame being run.
    EXPECT_EQ(world->colliderCount(), 0);
    EXPECT_EQ(world->bodyCount(), 0);
    engine.RunFrames(3);
    // Empty, it stays the engine's one world and keeps its settings.
    EXPECT_EQ(PhysicsWorld::Current(), world);
    EXPECT_EQ(Physics::gravity(), Vector3(0, -20, 0));
    Box("B", {0, 0, 5});
    EXPECT_EQ(world->colliderCount(), 1);
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
}

TEST(PhysicsWorldTest, ScenesUnloadTheirColliders) {
    Engine engine;
    SceneManager::RegisterScene("PhysicsArena", [] { Box("ArenaWall", {0, 0, 5}, {10, 10, 1}); });
    SceneManager::RegisterScene("PhysicsEmpty", [] { GameObject::Create("Nothing"); });
    ASSERT_TRUE(engine.LoadSceneNow("PhysicsArena"));
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    // Loading the second scene must take the first one's wall out of the world, with no frame in
    // between.
    ASSERT_TRUE(engine.LoadSceneNow("PhysicsEmpty"));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
}

}  // namespace
