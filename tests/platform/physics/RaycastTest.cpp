#include "PhysicsFixture.h"

namespace {

using namespace physics_test;

class PhysicsRaycastTest : public PhysicsFixture {};

TEST_F(PhysicsRaycastTest, NearestHitCarriesPointNormalDistanceAndObject) {
    GameObject* near = Box("Near", {0, 0, 10}, {2, 2, 2});
    Box("Far", {0, 0, 20}, {2, 2, 2});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, near->GetComponent<BoxCollider>());
    EXPECT_EQ(hit.gameObject(), near);
    EXPECT_EQ(hit.transform(), &near->transform());
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 9.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    // Too short a ray, and a ray pointing away, hit nothing; the direction need not be unit length.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 8.5f));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}));
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 5}, hit, 9.5f));
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
}

TEST_F(PhysicsRaycastTest, LayerMasksAndIgnoreRaycast) {
    GameObject* shield = Box("Shield", {0, 0, 5}, {2, 2, 0.5f}, "Ignore Raycast");
    GameObject* unit = Box("Unit", {0, 0, 10}, {2, 2, 2}, "Unit");
    GameObject* wall = Box("Wall", {0, 0, 15}, {4, 4, 1}, "Wall");
    struct Case {
        const char* what;
        uint32_t mask;
        GameObject* expected;
    };
    const Case cases[] = {
        {"default mask skips Ignore Raycast", LayerMask::DefaultRaycastLayers(), unit},
        {"asked for, Ignore Raycast is hit", LayerMask::kEverything, shield},
        {"walls only", LayerMask::GetMask({"Wall"}), wall},
        {"units and walls", LayerMask::GetMask({"Unit", "Wall"}), unit},
        {"a layer nobody is on", LayerMask::GetMask({"Floor"}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        bool any = Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, c.mask);
        EXPECT_EQ(any, c.expected != nullptr);
        EXPECT_EQ(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, c.mask), c.expected != nullptr);
        if (any) {
            EXPECT_EQ(hit.gameObject(), c.expected);
        }
    }
    // Changing an object's layer (a robot's protection after a spawn) takes effect at once.
    unit->SetLayer(LayerMask::NameToLayer("Ignore Raycast"));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject(), wall);
}

TEST_F(PhysicsRaycastTest, InactiveObjectsAndDisabledCollidersAreNotHit) {
    GameObject* a = Box("A", {0, 0, 5});
    GameObject* b = Box("B", {0, 0, 10});
    RaycastHit hit;
    a->SetActive(false);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject(), b);
    b->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    a->SetActive(true);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject(), a);
    // A child of an inactive parent is inactive too.
    GameObject* parent = GameObject::Create("Parent");
    GameObject* child = GameObject::Create("Child", &parent->transform());
    child->transform().SetPosition({0, 0, 2});
    child->AddComponent<SphereCollider>();
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject(), child);
    parent->SetActive(false);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject(), a);
    Object::DestroyImmediate(a);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
}

TEST_F(PhysicsRaycastTest, RayStartingInsideAColliderPassesThroughIt) {
    // A robot's wall check starts inside the robot's own collider.
    GameObject* robot = Box("Robot", {0, 0, 0}, {4, 4, 4});
    GameObject* wall = Box("Wall", {0, 0, 6}, {10, 10, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 1, 0}, {0, 0, 1}, hit, 8));
    EXPECT_EQ(hit.gameObject(), wall);
    EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);
    // From outside, the robot is hit.
    ASSERT_TRUE(Physics::Raycast({0, 1, -10}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject(), robot);
}

TEST_F(PhysicsRaycastTest, TriggersAreSkippedUnlessAsked) {
    GameObject* zone = Box("Zone", {0, 0, 5}, {3, 3, 3});
    zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
    GameObject* wall = Box("Wall", {0, 0, 10});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject(), wall);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100, LayerMask::DefaultRaycastLayers(),
                                 QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.gameObject(), zone);
}

TEST_F(PhysicsRaycastTest, ShapesAndBodies) {
    GameObject* sphere = Sphere("Sphere", {0, 0, 10}, 2);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.gameObject(), sphere);
    EXPECT_NEAR(hit.distance, 8.0f, 1e-3f);

    // A lying capsule along X, length 6, radius 1: hit on its side and near its end.
    GameObject* capsule = GameObject::Create("Capsule");
    capsule->transform().SetPosition({0, 0, -10});
    auto* cc = capsule->AddComponent<CapsuleCollider>();
    cc->SetDirection(0);
    cc->SetHeight(6);
    cc->SetRadius(1);
    ASSERT_TRUE(Physics::Raycast({2.5f, 0, 0}, {0, 0, -1}, hit));
    EXPECT_EQ(hit.gameObject(), capsule);
    EXPECT_NEAR(hit.distance, 9.0f + (1 - std::sqrt(1 - 0.5f * 0.5f)), 2e-2f);
    EXPECT_FALSE(Physics::Raycast({3.5f, 0, 0}, {0, 0, -1}));

    // A floor as a mesh (one quad) is hit from above; its normal faces the ray.
    GameObject* floor = GameObject::Create("Floor");
    floor->transform().SetPosition({0, -5, 0});
    ASSERT_TRUE(floor->AddComponent<MeshCollider>()->SetMesh(
        {{-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}}, {0, 1, 2, 0, 2, 3}));
    ASSERT_TRUE(Physics::Raycast({3, 0, 3}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.gameObject(), floor);
    EXPECT_NEAR(hit.point.y, -5.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);

    // A collider on a child of a body: the hit names the child's collider and the body's object.
    GameObject* robot = GameObject::Create("Robot");
    robot->transform().SetPosition({20, 0, 0});
    Rigidbody* rb = Body(robot);
    GameObject* armour = GameObject::Create("Armour", &robot->transform());
    armour->transform().SetLocalPosition({0, 0, 3});
    auto* plate = armour->AddComponent<BoxCollider>();
    ASSERT_TRUE(Physics::Raycast({20, 0, 20}, {0, 0, -1}, hit));
    EXPECT_EQ(hit.collider, plate);
    EXPECT_EQ(hit.rigidbody, rb);
    EXPECT_EQ(hit.gameObject(), robot);
    EXPECT_NEAR(hit.distance, 16.5f, 1e-3f);
}

TEST_F(PhysicsRaycastTest, ScaledAndRotatedColliders) {
    GameObject* slab = Box("Slab", {0, 0, 10}, {1, 1, 1});
    slab->transform().SetLocalScale({4, 4, 2});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1.8f, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
    // Turned by 45 degrees about Y, a 2x2 box reaches sqrt(2) toward the ray.
    GameObject* diamond = Box("Diamond", {0, 0, -10}, {2, 2, 2});
    diamond->transform().SetRotation(Quaternion::Euler(0, 45, 0));
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, -1}, hit));
    EXPECT_EQ(hit.gameObject(), diamond);
    EXPECT_NEAR(hit.distance, 10 - std::sqrt(2.0f), 1e-3f);
}

TEST_F(PhysicsRaycastTest, MovedCollidersAreSeenInTheNextFrame) {
    GameObject* target = Box("Target", {0, 0, 10});
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    target->transform().SetPosition({5, 0, 10});
    engine.RunFrame();
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
    EXPECT_TRUE(Physics::Raycast({5, 0, 0}, {0, 0, 1}));
    // Moving or turning a parent moves the collider too.
    GameObject* holder = GameObject::Create("Holder");
    target->transform().SetPosition({0, 0, 10});
    target->transform().SetParent(&holder->transform());
    holder->transform().SetPosition({0, 0, -20});
    engine.RunFrame();
    EXPECT_TRUE(Physics::Raycast({0, 0, -20}, {0, 0, 1}, 15));
    holder->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    engine.RunFrame();
    EXPECT_TRUE(Physics::Raycast({0, 0, -20}, {1, 0, 0}, 15));
    EXPECT_FALSE(Physics::Raycast({0, 0, -20}, {0, 0, 1}, 15));
    target->transform().SetParent(nullptr);
    target->transform().SetPosition({5, 0, 10});
    // Within a frame a sync can be asked for.
    target->transform().SetPosition({0, 0, 10});
    Physics::SyncTransforms();
    EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
}

// A collider that stood still for a while is no longer compared at each sync; every kind of move must
// still reach it.
TEST_F(PhysicsRaycastTest, CollidersThatStoodStillSeeEveryMove) {
    auto settle = [] {
        for (int i = 0; i < 20; ++i) Physics::SyncTransforms();
    };
    GameObject* root = GameObject::Create("Root");
    GameObject* middle = GameObject::Create("Middle");
    middle->transform().SetParent(&root->transform());
    GameObject* target = Box("Target", {0, 0, 10});
    target->transform().SetParent(&middle->transform());
    GameObject* other = Box("Other", {0, 0, 30});
    other->transform().SetParent(&root->transform());
    settle();
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 15));

    target->transform().SetPosition({5, 0, 10});
    Physics::SyncTransforms();
    EXPECT_TRUE(Physics::Raycast({5, 0, 0}, {0, 0, 1}, 15));
    settle();
    // The top of the chain moves both colliders below it.
    root->transform().SetPosition({0, 10, 0});
    Physics::SyncTransforms();
    EXPECT_TRUE(Physics::Raycast({5, 10, 0}, {0, 0, 1}, 15));
    EXPECT_TRUE(Physics::Raycast({0, 10, 20}, {0, 0, 1}, 15));
    settle();
    // Scale and a new parent.
    middle->transform().SetLocalScale({1, 1, 3});
    Physics::SyncTransforms();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({5, 10, 0}, {0, 0, 1}, hit, 40));
    EXPECT_NEAR(hit.distance, 28.5f, 1e-3f);
    settle();
    target->transform().SetParent(nullptr, false);
    Physics::SyncTransforms();
    EXPECT_TRUE(Physics::Raycast({5, 0, 0}, {0, 0, 1}, 15));
    settle();
    // A watched parent that goes away takes its collider with it; the rest stays hittable.
    target->transform().SetParent(&middle->transform());
    settle();
    Object::DestroyImmediate(middle);
    Physics::SyncTransforms();
    EXPECT_FALSE(Physics::Raycast({5, 0, 0}, {0, 0, 1}, 15));
    EXPECT_TRUE(Physics::Raycast({0, 10, 20}, {0, 0, 1}, 15));
    // A collider switched off and on again while still is seen where it is now.
    other->SetActive(false);
    settle();
    other->transform().SetPosition({0, 0, 30});
    other->SetActive(true);
    settle();
    EXPECT_TRUE(Physics::Raycast({0, 0, 20}, {0, 0, 1}, 15));
    EXPECT_FALSE(Physics::Raycast({0, 10, 20}, {0, 0, 1}, 15));
}

}  // namespace
