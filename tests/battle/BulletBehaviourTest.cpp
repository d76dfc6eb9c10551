// Rockets on the test battlefield: straight flight, the owner and trigger volumes passed through, the
// first opponent damaged, walls exploding them, and the 3 s life.
#include "BattleFixture.h"

#include "battle/match/PoolManager.h"
#include "battle/robot/BulletBehaviour.h"

#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace BattleTest {
namespace {

class BulletBehaviourTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        StartBattle();
        shooter = Create(1, "BOT_0", 1);
        enemy = Create(2, "BOT_1", 2);
        friendly = Create(3, "BOT_2", 1);
        RunPastProtection();
        // The shooter on the west side facing the wall; the others out of its line unless a test moves them.
        Place(shooter, {-60, 0, 0});
        Place(enemy, {60, 0, -20});
        Place(friendly, {100, 0, -20});
    }

    void Place(RobotBehaviour* robot, Vector3 at) {
        robot->transform()->SetPositionAndRotation(at, Quaternion::identity());
        if (auto* body = robot->GetComponent<Rigidbody>()) body->SetVelocity({});
    }

    // A rocket of the pool fired north from inside the shooter.
    BulletBehaviour* Fire(float damage = 20, float speed = 100) {
        GameObject* copy = PoolManager::Pull("Rocket", shooter->transform()->position() + Vector3(0, 1.5f, 0),
                                             Quaternion::identity());
        EXPECT_NE(copy, nullptr);
        auto* rocket = copy->GetComponent<BulletBehaviour>();
        rocket->Initial(shooter, damage, speed);
        return rocket;
    }

    int ActiveExplosions() {
        int n = 0;
        for (auto& copy : PoolManager::cache.find("RocketExplosion")->second.pool)
            if (copy && copy->activeSelf()) ++n;
        return n;
    }

    RobotBehaviour* shooter = nullptr;
    RobotBehaviour* enemy = nullptr;
    RobotBehaviour* friendly = nullptr;
};

TEST_F(BulletBehaviourTest, ARocketFliesThroughItsOwnerAndATriggerAndExplodesOnTheWallWithoutDamage) {
    GameObject* volume = GameObject::Create("TriggerVolume", match->parentAnchor);
    volume->transform().SetPosition({-60, 2, 20});
    auto* box = volume->AddComponent<BoxCollider>();
    box->SetSize({20, 8, 2});
    box->SetIsTrigger(true);

    BulletBehaviour* rocket = Fire();
    engine.RunFor(0.3);
    ASSERT_TRUE(rocket->gameObject()->activeSelf());
    EXPECT_GT(rocket->transform()->position().z, 25);  // past the trigger volume
    EXPECT_NEAR(rocket->transform()->position().x, -60, 0.01f);
    EXPECT_EQ(ActiveExplosions(), 0);

    RunUntil([&] { return !rocket->gameObject()->activeSelf(); }, 1);
    EXPECT_FALSE(rocket->gameObject()->activeSelf());
    EXPECT_LT(rocket->transform()->position().z, kWallZ + 3);  // stopped in the wall, not past it
    EXPECT_EQ(ActiveExplosions(), 1);
    for (RobotBehaviour* r : {shooter, enemy, friendly}) EXPECT_EQ(r->CurrentHp, r->GetHUDInfo().maxHp);
}

TEST_F(BulletBehaviourTest, ARocketDamagesTheFirstOpponentItTouches) {
    Place(enemy, {-60, 0, 25});
    BulletBehaviour* rocket = Fire(20);
    RunUntil([&] { return !rocket->gameObject()->activeSelf(); }, 1);
    EXPECT_FALSE(rocket->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(enemy->CurrentHp, enemy->GetHUDInfo().maxHp - 20);
    EXPECT_EQ(enemy->HitCount, 1);
    EXPECT_EQ(ActiveExplosions(), 1);
}

TEST_F(BulletBehaviourTest, ATeammateStopsTheRocketButTakesNoDamage) {
    Place(friendly, {-60, 0, 25});
    Place(enemy, {-60, 0, 45});
    BulletBehaviour* rocket = Fire(20);
    RunUntil([&] { return !rocket->gameObject()->activeSelf(); }, 1);
    EXPECT_EQ(friendly->CurrentHp, friendly->GetHUDInfo().maxHp);
    EXPECT_EQ(enemy->CurrentHp, enemy->GetHUDInfo().maxHp);
    EXPECT_EQ(ActiveExplosions(), 1);
}

TEST_F(BulletBehaviourTest, AFastRocketDoesNotSlipThroughAThinPost) {
    // A lamp post thinner than the way a rocket of the real speed covers in one fixed step.
    GameObject* post = GameObject::Create("LampPost", match->parentAnchor);
    post->SetLayer(LayerMask::NameToLayer("Obstacle"));
    post->transform().SetPosition({-60, 2, 20});
    post->AddComponent<BoxCollider>()->SetSize({0.7f, 8, 0.7f});
    const float speed = RobotsConstantsCharacteristics::GetRocketSpeed(0, 3);
    ASSERT_GT(speed * Time::fixedDeltaTime(), 0.7f + 2 * 0.5f);
    BulletBehaviour* rocket = Fire(20, speed);
    RunUntil([&] { return !rocket->gameObject()->activeSelf(); }, 1);
    // Contacts are found at the start of a step, so the rocket stops within two steps past the post.
    EXPECT_LT(rocket->transform()->position().z, 20 + 2 * speed * Time::fixedDeltaTime() + 1);
    EXPECT_EQ(ActiveExplosions(), 1);
}

TEST_F(BulletBehaviourTest, ARocketThatTouchesNothingVanishesAfterThreeSeconds) {
    // Fired south, away from the wall, over open ground that ends nowhere within its life.
    shooter->transform()->SetPosition({-60, 0, 0});
    BulletBehaviour* rocket = Fire(20, 10);
    rocket->transform()->SetRotation(Quaternion::Euler({0, 180, 0}));
    const double fired = Time::timeAsDouble();
    RunUntil([&] { return !rocket->gameObject()->activeSelf(); }, 5);
    EXPECT_FALSE(rocket->gameObject()->activeSelf());
    EXPECT_NEAR(Time::timeAsDouble() - fired, BulletBehaviour::kLifeTime, 0.05);
    EXPECT_EQ(ActiveExplosions(), 0);
}

TEST_F(BulletBehaviourTest, ARocketWithoutAnOwnerJustVanishesOnContact) {
    BulletBehaviour* rocket = Fire();
    rocket->owner = nullptr;
    RunUntil([&] { return !rocket->gameObject()->activeSelf(); }, 1);
    EXPECT_FALSE(rocket->gameObject()->activeSelf());
    EXPECT_EQ(ActiveExplosions(), 0);
}

}  // namespace
}  // namespace BattleTest
