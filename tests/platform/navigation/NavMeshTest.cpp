/*
 * Builds navigation meshes from levels made of boxes and checks what the static NavMesh queries
 * answer: nearest point, path, reachability and random point. The geometry has to stand under the
 * root before Build, which returns the surface, or null when there is no floor. Queries name no
 * mesh, so the tests keep their levels apart by giving each its own Engine. Tests that move a
 * level or load a scene let the engine act on that before they query again.
 */
#include "NavFixture.h"

#include <cmath>

namespace {

using namespace nav_test;

class NavMeshTest : public ::testing::Test {
protected:
    // googletest constructs a new fixture object for each test, so no test starts with the Engine
    // of the one before.
    Engine engine;
};

TEST_F(NavMeshTest, FloorIsWalkableAndWallsAreCarvedByTheAgentRadius) {
    GameObject* root = Level();
    Block("Crate", &root->transform(), {-50, 2, -50}, {10, 4, 10}, "Obstacle");
    NavMeshSurface* surface = NavMesh::Build(*root);
    ASSERT_NE(surface, nullptr);
    EXPECT_GT(surface->polygonCount(), 0);
    EXPECT_TRUE(NavMesh::HasMesh());

    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition({10, 3, -30}, hit, 5));
    EXPECT_NEAR(hit.position.x, 10, 0.5f);
    EXPECT_NEAR(hit.position.y, 0, 0.05f);
    EXPECT_NEAR(hit.position.z, -30, 0.5f);
    EXPECT_NEAR(hit.distance, 3, 0.3f);
    // Nothing walkable on the wall or the crate, nor within the agent's radius of them.
    EXPECT_FALSE(NavMesh::SamplePosition({0, 5, 0}, hit, 1.5f));
    EXPECT_FALSE(NavMesh::SamplePosition({-50, 4, -50}, hit, 1));
    // The wall's face is at z = 1 and the radius of 2.5 moves the walkable edge out to z = 3.5; a
    // search of 0.5 from z = 2.5 ends at 3.0.
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 2.5f}, hit, 0.5f));
    ASSERT_TRUE(NavMesh::SamplePosition({0, 0, 1.5f}, hit, 10));
    EXPECT_GE(std::fabs(hit.position.z), 1 + 2.5f - 0.4f);
    // The floor's own edge keeps the radius too.
    ASSERT_TRUE(NavMesh::SamplePosition({99.5f, 0, 50}, hit, 10));
    EXPECT_LE(hit.position.x, 100 - 2.5f + 0.4f);
}

TEST_F(NavMeshTest, PathsGoRoundTheWall) {
    NavMesh::Build(*Level());
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::CalculatePath({0, 0, -50}, {0, 0, 50}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    ASSERT_GE(path.corners.size(), 3u);
    EXPECT_NEAR(path.corners.front().z, -50, 0.5f);
    EXPECT_NEAR(path.corners.back().z, 50, 0.5f);
    // Every leg that crosses z = 0 does so beyond the wall's end.
    for (size_t i = 1; i < path.corners.size(); ++i) {
        Vector3 a = path.corners[i - 1], b = path.corners[i];
        if ((a.z < 0) != (b.z < 0)) {
            // Interpolates x where the leg meets z = 0: from (60, -10) to (70, 10) in x and z it
            // is 60 + 10 * 10 / 20 = 65. The differing signs keep the divisor from being zero.
            float x = a.x + (b.x - a.x) * (0 - a.z) / (b.z - a.z);
            EXPECT_GT(x, 60 + 2.0f);
        }
    }
    EXPECT_TRUE(NavMesh::IsReachable({0, 0, -50}, {0, 0, 50}));
}

TEST_F(NavMeshTest, AnEnclosedPlaceIsNotReachable) {
    GameObject* root = Level();
    // A pen of four walls on the far side.
    Block("North", &root->transform(), {0, 2.5f, 80}, {30, 5, 2}, "Wall", "Wall");
    Block("South", &root->transform(), {0, 2.5f, 50}, {30, 5, 2}, "Wall", "Wall");
    // The side walls span z = 49 to 81 and overlap the ends of the north and south walls, so the
    // corners leave no gap.
    Block("East", &root->transform(), {15, 2.5f, 65}, {2, 5, 32}, "Wall", "Wall");
    Block("West", &root->transform(), {-15, 2.5f, 65}, {2, 5, 32}, "Wall", "Wall");
    ASSERT_NE(NavMesh::Build(*root), nullptr);
    EXPECT_FALSE(NavMesh::IsReachable({0, 0, -50}, {0, 0, 65}));
    NavMeshPath path;
    // A true result does not mean the goal was reached: the status has to be read too, as a
    // partial path also succeeds.
    ASSERT_TRUE(NavMesh::CalculatePath({0, 0, -50}, {0, 0, 65}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::PathPartial);
    // It ends outside the pen.
    Vector3 end = path.corners.back();
    EXPECT_FALSE(std::fabs(end.x) < 13 && end.z > 52 && end.z < 78);
}

TEST_F(NavMeshTest, ABuildWithoutFloorFailsWithOneLine) {
    LogCapture log;
    GameObject* root = GameObject::Create("Empty");
    Block("Wall", &root->transform(), {0, 2.5f, 0}, {10, 5, 1}, "Wall", "Wall");
    EXPECT_EQ(NavMesh::Build(*root), nullptr);
    // Exactly one line is expected, so reporting the same failure at a second level would break
    // this.
    EXPECT_EQ(log.Count(LogLevel::Error, "NavMesh: no walkable ground under 'Empty'"), 1);
    EXPECT_EQ(root->GetComponent<NavMeshSurface>(), nullptr);
    EXPECT_FALSE(NavMesh::HasMesh());
    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::SamplePosition(Vector3::zero(), hit, 100));
}

TEST_F(NavMeshTest, ASurfaceInABattlefieldSceneBuildsWhenTheSceneLoadsAndGoesWithIt) {
    // Nothing here calls Build; the surface does it on load, and Level() has already created the
    // boxes when the component is added.
    SceneManager::RegisterScene("NavArena", [] { Level()->AddComponent<NavMeshSurface>(); });
    SceneManager::RegisterScene("NavLobby", [] { GameObject::Create("Menu"); });
    ASSERT_TRUE(engine.LoadSceneNow("NavArena"));
    EXPECT_TRUE(NavMesh::HasMesh());
    EXPECT_TRUE(NavMesh::IsReachable({0, 0, -50}, {0, 0, 50}));
    ASSERT_TRUE(engine.LoadSceneNow("NavLobby"));
    EXPECT_FALSE(NavMesh::HasMesh());
}

TEST_F(NavMeshTest, ABattlefieldMovedAfterTheBuildHasItsMeshBuiltWhereItNowIs) {
    GameObject* root = Level();
    ASSERT_NE(NavMesh::Build(*root), nullptr);
    engine.RunFor(0.1);
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::SamplePosition({10, 0, -30}, hit, 1));

    root->transform().SetPosition({500, 0, 0});
    engine.RunFor(0.1);
    // The moved floor covers x = 400 to 600, so a hit here could only come from a mesh left at the
    // old place.
    EXPECT_FALSE(NavMesh::SamplePosition({10, 0, -30}, hit, 1));
    ASSERT_TRUE(NavMesh::SamplePosition({510, 0, -30}, hit, 1));
    EXPECT_NEAR(hit.position.x, 510, 0.5f);
}

TEST_F(NavMeshTest, RandomPointsAroundAPlaceAreOnTheMeshAndRepeatForASeed) {
    NavMesh::Build(*Level());
    auto draw = [] {
        // Reseeding inside the lambda makes both draws start from the same random state, which the
        // exact comparison below relies on.
        Random::InitState(7);
        std::vector<Vector3> points;
        for (int i = 0; i < 10; ++i) {
            Vector3 p;
            EXPECT_TRUE(NavMesh::FindRandomPointAround({0, 0, -50}, 40, p));
            points.push_back(p);
        }
        return points;
    };
    auto first = draw();
    EXPECT_EQ(first, draw());
    for (Vector3 p : first) {
        EXPECT_LE(Vector3::Distance(p, {0, 0, -50}), 40.01f);
        NavMeshHit hit;
        EXPECT_TRUE(NavMesh::SamplePosition(p, hit, 0.1f));
    }
}

}  // namespace

TEST(NavMeshCacheTest, ALevelBuiltAgainGetsTheMeshOfItsOwnGeometry) {
    // The same level in two engines, then the level with its wall moved: the second build may reuse the
    // first one's mesh, the third must not.
    for (float wallX : {-20.0f, -20.0f, 60.0f}) {
        Engine engine;
        GameObject* root = GameObject::Create("Battlefield");
        Block("Floor", &root->transform(), {0, -0.5f, 0}, {200, 1, 200}, "Floor");
        // The wall is 160 long, so a centre of -20 spans x = -100 to 60 and leaves x = 80 open,
        // while 60 spans -20 to 140 and blocks it.
        Block("Wall", &root->transform(), {wallX, 2.5f, 0}, {160, 5, 2}, "Wall", "Wall");
        ASSERT_NE(NavMesh::Build(*root), nullptr);
        // Across the wall at x = 80 in a straight line only while the wall ends before it.
        NavMeshPath path;
        ASSERT_TRUE(NavMesh::CalculatePath({80, 0, -10}, {80, 0, 10}, path));
        // Two corners are just start and end, a straight line; a detour adds more.
        EXPECT_EQ(path.corners.size() == 2, wallX < 0) << wallX;
    }
}
