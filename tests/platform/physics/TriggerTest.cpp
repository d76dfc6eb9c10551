#include "PhysicsFixture.h"

namespace {

using namespace physics_test;

class PhysicsTriggerTest : public PhysicsFixture {
protected:
    // A static trigger volume and a body that flies through it along +X.
    GameObject* zone = nullptr;
    TriggerLog* zoneLog = nullptr;
    GameObject* rocket = nullptr;
    TriggerLog* rocketLog = nullptr;
    Rigidbody* rocketBody = nullptr;

    void SetUp() override {
        zone = Box("Zone", {0, 0, 0}, {4, 4, 4});
        zone->GetComponent<BoxCollider>()->SetIsTrigger(true);
        zoneLog = zone->AddComponent<TriggerLog>();
        rocket = Sphere("Rocket", {-10, 0, 0}, 0.5f);
        rocketLog = rocket->AddComponent<TriggerLog>();
        rocketBody = Body(rocket);
    }
};

TEST_F(PhysicsTriggerTest, FiresOnceOnBothObjectsWhenABodyEnters) {
    rocketBody->SetVelocity({5, 0, 0});
    engine.RunFor(1.0);  // at x = -5: not yet there
    EXPECT_TRUE(zoneLog->entered.empty());
    EXPECT_TRUE(rocketLog->entered.empty());
    engine.RunFor(1.0);  // at x = 0: inside
    EXPECT_EQ(zoneLog->entered, std::vector<std::string>{"Rocket"});
    EXPECT_EQ(rocketLog->entered, std::vector<std::string>{"Zone"});
    // Staying inside (slowly, for many steps) adds nothing.
    rocketBody->SetVelocity({0.1f, 0, 0});
    engine.RunFor(1.0);
    EXPECT_EQ(zoneLog->entered.size(), 1u);
    EXPECT_EQ(rocketLog->entered.size(), 1u);
    // Out and back in again: a second contact.
    rocket->transform().SetPosition({10, 0, 0});
    engine.RunFor(0.1);
    rocketBody->SetVelocity({-5, 0, 0});
    engine.RunFor(2.0);
    EXPECT_EQ(zoneLog->entered.size(), 2u);
    EXPECT_EQ(rocketLog->entered.size(), 2u);
}

TEST_F(PhysicsTriggerTest, ATriggerOnABodyMeetsStaticAndKinematicColliders) {
    // The rocket itself is the trigger; walls and a locked robot are plain colliders.
    zone->SetActive(false);
    rocket->GetComponent<SphereCollider>()->SetIsTrigger(true);
    GameObject* robot = Box("Robot", {0, 0, 0}, {2, 2, 2});
    Body(robot)->SetIsKinematic(true);
    auto* robotLog = robot->AddComponent<TriggerLog>();
    GameObject* wall = Box("Wall", {10, 0, 0}, {1, 10, 10}, "Wall");
    auto* wallLog = wall->AddComponent<TriggerLog>();
    rocketBody->SetVelocity({10, 0, 0});
    engine.RunFor(3.0);
    EXPECT_EQ(rocketLog->entered, (std::vector<std::string>{"Robot", "Wall"}));
    EXPECT_EQ(robotLog->entered, std::vector<std::string>{"Rocket"});
    EXPECT_EQ(wallLog->entered, std::vector<std::string>{"Rocket"});
    // A trigger collides with nothing: the rocket flew on through both.
    EXPECT_GT(rocket->transform().position().x, 15.0f);
    EXPECT_EQ(robot->transform().position(), Vector3::zero());
}

TEST_F(PhysicsTriggerTest, ReachesTheBodysObjectForACollidersOnAChild) {
    GameObject* robot = GameObject::Create("Robot");
    robot->transform().SetPosition({-10, 0, 0});
    Rigidbody* rb = Body(robot);
    auto* robotLog = robot->AddComponent<TriggerLog>();
    GameObject* hull = GameObject::Create("Hull", &robot->transform());
    hull->AddComponent<BoxCollider>();
    auto* hullLog = hull->AddComponent<TriggerLog>();
    rocket->SetActive(false);
    rb->SetVelocity({10, 0, 0});
    engine.RunFor(1.5);
    EXPECT_EQ(hullLog->entered, std::vector<std::string>{"Zone"});
    EXPECT_EQ(robotLog->entered, std::vector<std::string>{"Zone"});
    EXPECT_EQ(zoneLog->entered, std::vector<std::string>{"Hull"});
}

// Deactivates its object on the first contact, as a rocket returning to its pool does.
class DeactivateOnTrigger : public Component {
public:
    int calls = 0;
    void OnTriggerEnter(Collider&) override {
        ++calls;
        gameObject()->SetActive(false);
    }
};

TEST_F(PhysicsTriggerTest, AnObjectDeactivatedByItsContactReportsNoMoreAndEntersAgainWhenReused) {
    // Two volumes touched in the same step: the rocket is gone after the first.
    GameObject* second = Box("Second", {0, 0, 3}, {4, 4, 4});
    second->GetComponent<BoxCollider>()->SetIsTrigger(true);
    auto* secondLog = second->AddComponent<TriggerLog>();
    auto* pool = rocket->AddComponent<DeactivateOnTrigger>();
    rocket->transform().SetPosition({0, 0, 1.5f});
    engine.RunFor(0.05);
    EXPECT_EQ(pool->calls, 1);
    EXPECT_FALSE(rocket->activeSelf());
    EXPECT_EQ(zoneLog->entered.size() + secondLog->entered.size(), 1u);
    // Taken from the pool again at the same place: a new contact.
    rocket->SetActive(true);
    engine.RunFor(0.05);
    EXPECT_EQ(pool->calls, 2);
}

TEST_F(PhysicsTriggerTest, TheLastColliderLeavingInsideACallbackIsSafe) {
    auto* pool = rocket->AddComponent<DeactivateOnTrigger>();
    zone->AddComponent<DeactivateOnTrigger>();
    rocket->transform().SetPosition({0, 0, 0});
    engine.RunFor(0.1);
    EXPECT_EQ(pool->calls, 1);
    PhysicsWorld* world = PhysicsWorld::Current();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->colliderCount(), 0);
    // The empty world still steps the next collider.
    GameObject* a = Sphere("A", {0, 0, 0}, 1);
    Body(a)->SetVelocity({1, 0, 0});
    engine.RunFor(1.0);
    EXPECT_NEAR(a->transform().position().x, 1.0f, 0.05f);
    EXPECT_EQ(PhysicsWorld::Current(), world);
}

}  // namespace
