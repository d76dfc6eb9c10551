// The robot entity on the real battle screen and templates: damage and the mercy rule, protection, the
// machine gun's ray, healing, acceleration, the aim and its target, rockets, the end of the match.
#include "BattleFixture.h"

#include "battle/match/PoolManager.h"
#include "battle/robot/BulletBehaviour.h"
#include "battle/robot/EnemyControll.h"
#include "battle/robot/FieldOfView.h"
#include "battle/robot/RobotController.h"
#include "battle/robot/RobotSkinController.h"
#include "battle/robot/RobotsConstantsCharacteristics.h"

#include "platform/audio/AudioSource.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/services/Vibration.h"

#include <cmath>
#include <string>
#include <vector>

namespace BattleTest {
namespace {

using RCC = RobotsConstantsCharacteristics;

class RobotBehaviourTest : public BattleFixture {
protected:
    // Puts a robot at `position` facing `yaw`, at rest, where the next ray cast sees it.
    static void Place(RobotBehaviour* robot, Vector3 position, float yaw) {
        robot->transform()->SetPositionAndRotation(position, Quaternion::Euler(0, yaw, 0));
        if (auto* body = robot->GetComponent<Rigidbody>()) body->SetVelocity(Vector3::zero());
        Physics::SyncTransforms();
    }

    // A running match with the player's robot (0, team 0) and a bot (1, team 1) past their protection.
    void StartDuel() {
        StartBattle();
        player = Create(0, "UNIT_0", 0);
        bot = Create(1, "BOT_1", 1);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(bot, nullptr);
        RunPastProtection();
        ASSERT_FALSE(player->IsImmortal);
        ASSERT_FALSE(bot->IsImmortal);
    }

    // The active "Sparks" copies.
    static int ActiveSparks() {
        auto it = PoolManager::cache.find("Sparks");
        if (it == PoolManager::cache.end()) return 0;
        int n = 0;
        for (auto& copy : it->second.pool) n += copy && copy->activeSelf() ? 1 : 0;
        return n;
    }

    RobotBehaviour* player = nullptr;
    RobotBehaviour* bot = nullptr;
};

TEST_F(RobotBehaviourTest, APlayerRobotNearlyBeatenInSinglePlayerTakesAQuarterOfTheDamage) {
    StartDuel();
    const float max = RCC::GetMaxHp(3);
    ASSERT_FLOAT_EQ(max, 160);
    struct Case {
        float hp;
        bool playerModel;
        float expected;
    } cases[] = {
        {100, true, 96},        // well above 10 %: full damage
        {16, true, 12},         // exactly 10 %: full damage
        {15.9f, true, 14.9f},   // below: a quarter
        {15.9f, false, 11.9f},  // a bot model has no mercy
    };
    for (const Case& c : cases) {
        RobotBehaviour* robot = c.playerModel ? player : bot;
        robot->CurrentHp = c.hp;
        const int hits = robot->HitCount;
        robot->GetDamage(4, c.playerModel ? bot : player, false);
        EXPECT_NEAR(robot->CurrentHp, c.expected, 1e-4) << c.hp << (c.playerModel ? " player" : " bot");
        EXPECT_EQ(robot->HitCount, hits + 1);
    }
}

TEST_F(RobotBehaviourTest, AProtectedRobotIgnoresDamageAndRaysPassThroughIt) {
    StartDuel();
    GameObject* shield = bot->transform()->Find("ImmortalEffect")->gameObject();
    EXPECT_FALSE(shield->activeSelf());
    bot->SpiritMode(true);
    EXPECT_TRUE(shield->activeSelf());
    EXPECT_EQ(bot->gameObject()->layer(), LayerMask::NameToLayer("Ignore Raycast"));
    bot->GetDamage(50, player, false);
    EXPECT_FLOAT_EQ(bot->CurrentHp, 160);
    EXPECT_EQ(bot->HitCount, 0);

    Place(player, {0, 0, -40}, 0);
    Place(bot, {0, 0, -20}, 180);
    ASSERT_TRUE(player->Shoot(false));
    EXPECT_FLOAT_EQ(bot->CurrentHp, 160);

    bot->SpiritMode(false);
    EXPECT_FALSE(shield->activeSelf());
    EXPECT_EQ(bot->gameObject()->layer(), LayerMask::NameToLayer("Unit"));
    bot->GetDamage(50, player, false);
    EXPECT_FLOAT_EQ(bot->CurrentHp, 110);
}

TEST_F(RobotBehaviourTest, TheGunDamagesTheFirstOpponentOnTheRayAndAFriendAbsorbsIt) {
    StartDuel();
    RobotBehaviour* friendly = Create(2, "BOT_2", 0);
    RunPastProtection();
    Place(player, {0, 0, -40}, 0);
    Place(friendly, {60, 0, 0}, 0);  // out of the way
    Place(bot, {0, 0, -15}, 180);

    ASSERT_TRUE(player->Shoot(false));
    const float damage = RCC::GetBulletDamage(3);
    EXPECT_FLOAT_EQ(bot->CurrentHp, 160 - damage);
    EXPECT_EQ(bot->HitCount, 1);
    auto* tracer = player->bulletSpawn->gameObject()->GetComponent<LineRenderer>();
    EXPECT_TRUE(tracer->enabled());
    EXPECT_NEAR(tracer->positions[1].z, -15, 6);
    engine.RunFor(RCC::GetBulletsRateFire() / 5 + 0.05);
    EXPECT_FALSE(tracer->enabled());
    EXPECT_EQ(ActiveSparks(), 1);

    // A robot of the own team in the line of fire takes the ray: nobody is hurt, sparks show where it stood.
    Place(friendly, {0, 0, -28}, 0);
    engine.RunFor(RCC::GetBulletsRateFire() + 0.05);
    ASSERT_TRUE(player->Shoot(false));
    EXPECT_NEAR(tracer->positions[1].z, -28, 6);
    EXPECT_FLOAT_EQ(friendly->CurrentHp, 160);
    EXPECT_EQ(friendly->HitCount, 0);
    EXPECT_FLOAT_EQ(bot->CurrentHp, 160 - damage);

    // A miss ends the tracer at full range without sparks.
    Place(friendly, {60, 0, 0}, 0);
    Place(bot, {-60, 0, 0}, 0);
    Place(player, {0, 0, -40}, 180);  // facing south, away from the wall
    engine.RunFor(1);
    const int sparks = ActiveSparks();
    ASSERT_TRUE(player->Shoot(false));
    EXPECT_NEAR(Vector3::Distance(tracer->positions[1], player->bulletSpawn->position()), RCC::BulletRange,
                3);
    engine.RunFor(RCC::GetBulletsRateFire() / 5 + 0.05);
    EXPECT_LE(ActiveSparks(), sparks);
}

TEST_F(RobotBehaviourTest, AShotWhileTheGunReloadsIsRefusedUnlessItReplaysARemoteShot) {
    StartDuel();
    Place(player, {0, 0, -40}, 180);
    EXPECT_TRUE(player->Shoot(false));
    EXPECT_TRUE(player->shotWaiting);
    EXPECT_FALSE(player->Shoot(false));
    EXPECT_TRUE(player->Shoot(true));
    engine.RunFor(RCC::GetBulletsRateFire() - 0.05);
    EXPECT_FALSE(player->Shoot(false));
    engine.RunFor(0.1);
    EXPECT_FALSE(player->shotWaiting);
    EXPECT_TRUE(player->Shoot(false));

    // Disabling the robot ends the wait and hides the shot.
    player->gameObject()->SetActive(false);
    EXPECT_FALSE(player->shotWaiting);
    EXPECT_FALSE(player->bulletSpawn->gameObject()->GetComponent<LineRenderer>()->enabled());
    EXPECT_FALSE(player->shootEffect->activeSelf());
}

// Stands in for the HUD's hit-point bar: records the healing state shown.
struct RecordingBar : IBarController {
    std::vector<bool> shown;
    void Healing(bool value) override { shown.push_back(value); }
};

TEST_F(RobotBehaviourTest, HealingWaitsForTheDelayAfterEveryHitAndNeverExceedsTheMaximum) {
    StartDuel();
    RecordingBar bar;
    bot->BarController = &bar;
    const float delay = RCC::GetRegenerationCd(0), tick = RCC::GetRegenerationPerSecond(0, 3);
    ASSERT_FLOAT_EQ(delay, 4);
    ASSERT_FLOAT_EQ(tick, 32);

    bot->GetDamage(60, player, false);  // 100 left
    engine.RunFor(delay - 0.1);
    EXPECT_FLOAT_EQ(bot->CurrentHp, 100);
    // A hit before the delay is over starts it again.
    bot->GetDamage(10, player, false);  // 90
    engine.RunFor(delay - 0.1);
    EXPECT_FLOAT_EQ(bot->CurrentHp, 90);
    engine.RunFor(0.2);
    EXPECT_FLOAT_EQ(bot->CurrentHp, 90 + tick);
    EXPECT_TRUE(bot->regeneration.running());
    engine.RunFor(1);
    EXPECT_FLOAT_EQ(bot->CurrentHp, 90 + 2 * tick);
    engine.RunFor(1);
    EXPECT_FLOAT_EQ(bot->CurrentHp, 160);  // 154 + 32 is cut at the maximum
    engine.RunFor(1.1);
    EXPECT_FLOAT_EQ(bot->CurrentHp, 160);
    EXPECT_FALSE(bot->regeneration.running());
    // The bar showed the healing from its first tick to the full bar (each hit cleared it first).
    ASSERT_GE(bar.shown.size(), 2u);
    EXPECT_EQ(bar.shown[bar.shown.size() - 2], true);
    EXPECT_EQ(bar.shown.back(), false);

    // Hit every 3 s with a 4 s delay: it never heals.
    for (int i = 0; i < 4; ++i) {
        bot->GetDamage(5, player, false);
        const float hp = bot->CurrentHp;
        engine.RunFor(3);
        EXPECT_FLOAT_EQ(bot->CurrentHp, hp);
    }

    // One tick heals by the tick's amount, and nothing at the maximum.
    bot->CurrentHp = 150;
    bot->Healing();
    EXPECT_FLOAT_EQ(bot->CurrentHp, 160);
    bot->Healing();
    EXPECT_FLOAT_EQ(bot->CurrentHp, 160);
    bot->BarController = nullptr;
}

TEST_F(RobotBehaviourTest, AccelerationDoublesTheSpeedThenFallsBackGraduallyToNormal) {
    StartDuel();
    const float normal = RCC::GetMoveSpeed(3);
    ASSERT_NEAR(normal, 36.3f, 1e-4);
    EXPECT_FLOAT_EQ(player->MoveSpeed, normal);
    player->UseAcceleration(false);
    EXPECT_TRUE(player->IsAcceleration);
    EXPECT_FLOAT_EQ(player->MoveSpeed, 2 * normal);
    engine.RunFor(RCC::AccelerationDuration - 0.05);
    EXPECT_FLOAT_EQ(player->MoveSpeed, 2 * normal);

    // One normal speed per second, never below normal.
    std::vector<float> seen;
    const double start = Time::timeAsDouble();
    while (player->IsAcceleration && Time::timeAsDouble() - start < 3) {
        engine.RunFrame();
        seen.push_back(player->MoveSpeed);
    }
    EXPECT_FALSE(player->IsAcceleration);
    EXPECT_FLOAT_EQ(player->MoveSpeed, normal);
    EXPECT_NEAR(Time::timeAsDouble() - start, 1.05, 0.1);
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_LE(seen[i], seen[i - 1]);
        EXPECT_GE(seen[i], normal);
    }
    ASSERT_GT(seen.size(), 30u);
    EXPECT_NEAR(seen[seen.size() / 2], 1.5f * normal, 0.1f * normal);

    // A robot that dies during a boost comes back at normal speed, not accelerating.
    player->UseAcceleration(false);
    player->GetDamage(1000, bot, false);
    RunUntil([&] { return player->IsAlive(); }, 5);
    ASSERT_TRUE(player->IsAlive());
    EXPECT_FALSE(player->IsAcceleration);
    EXPECT_FLOAT_EQ(player->MoveSpeed, normal);
}

TEST_F(RobotBehaviourTest, TurningTheAimDropsTheTargetAndSuspendsTheChoiceForAMoment) {
    StartDuel();
    auto* controller = dynamic_cast<RobotController*>(player);
    ASSERT_NE(controller, nullptr);
    RobotBehaviour* far = Create(2, "BOT_2", 2);
    RunPastProtection();
    Place(player, {0, 0, -40}, 0);
    Place(bot, {0, 0, -10}, 0);
    Place(far, {10, 0, 0}, 0);

    FieldOfView* view = player->fieldOfView();
    auto see = [&](std::vector<RobotBehaviour*> robots) {
        view->visibleTargets.clear();
        for (RobotBehaviour* r : robots) view->visibleTargets.push_back(r->gameObject());
    };
    // The nearest visible robot becomes the target; a nearer one later does not take over.
    see({far});
    controller->UpdateTarget();
    EXPECT_EQ(player->Target(), far);
    see({bot, far});
    controller->UpdateTarget();
    EXPECT_EQ(player->Target(), far);
    // Nobody in sight: the target is dropped; then the nearest is taken.
    see({});
    controller->UpdateTarget();
    EXPECT_EQ(player->Target(), nullptr);
    see({far, bot});
    controller->UpdateTarget();
    EXPECT_EQ(player->Target(), bot);

    player->UpdateRotateController(5, false, 1);
    EXPECT_EQ(player->Target(), nullptr);
    EXPECT_TRUE(view->visibleTargets.empty());
    EXPECT_FLOAT_EQ(player->rotateTimer, RobotBehaviour::kTargetSuspendTime);
    double chosenAfter = -1;
    const double start = Time::timeAsDouble();
    while (Time::timeAsDouble() - start < 1) {
        see({bot});
        engine.RunFrame();
        if (player->Target()) {
            chosenAfter = Time::timeAsDouble() - start;
            break;
        }
    }
    EXPECT_NEAR(chosenAfter, 0.35, 0.05);
    EXPECT_EQ(player->Target(), bot);

    // Firing the gun ends the suspension at once.
    player->UpdateRotateController(-5, false, 1);
    EXPECT_GT(player->rotateTimer, 0);
    player->Shoot(false);
    EXPECT_FLOAT_EQ(player->rotateTimer, 0);
}

TEST_F(RobotBehaviourTest, TheVisionConePicksAnOpponentInFrontAsTheTargetWithTheNewTargetSound) {
    StartDuel();
    Place(player, {0, 0, -40}, 0);
    Place(bot, {5, 0, -10}, 180);
    auto* sound = player->fieldOfView()->GetComponent<AudioSource>();
    const int played = sound->playCount();
    // The sensor refreshes every couple of seconds, once the robot has spawned.
    RunUntil([&] { return player->Target() != nullptr; }, 3);
    EXPECT_EQ(player->Target(), bot);
    EXPECT_EQ(sound->playCount(), played + 1);

    // The target dies: the next refresh finds nobody and the target is dropped.
    bot->GetDamage(1000, player, false);
    RunUntil([&] { return player->Target() == nullptr; }, 3);
    EXPECT_EQ(player->Target(), nullptr);
}

TEST_F(RobotBehaviourTest, AimingTurnsThePivotAndTheHeadFollowsATargetOnceTheAimIsLeftAlone) {
    StartDuel();
    Place(player, {0, 0, -40}, 0);
    Place(bot, {30, 0, -40}, 0);  // due east
    player->PrepareToSpawn();
    EXPECT_FLOAT_EQ(player->CurrentAimRotationY, 0);

    // Relative aiming moves the pivot toward the wanted yaw; the head takes the pivot's rotation.
    for (int i = 0; i < 60; ++i) {
        player->UpdateRotateController(40, false, 1);
        engine.RunFrame();
    }
    EXPECT_NEAR(player->SyncAimRotationY, 40, 1e-3);
    EXPECT_NEAR(player->aimRoot->eulerAngles().y, 40, 1);
    EXPECT_NEAR(player->robotHead->eulerAngles().y, player->aimRoot->eulerAngles().y, 1e-3);

    // With a target and no input the head turns to it and the aim values follow the head. The target
    // stays while the vision cone sees it.
    player->LookAtTarget(false, bot, 1.5f);
    for (int i = 0; i < 120; ++i) {
        player->fieldOfView()->visibleTargets = {bot->gameObject()};
        player->UpdateRotateController(0, false, 1);
        engine.RunFrame();
    }
    EXPECT_NEAR(player->targetAimRotationY, 90, 1);
    EXPECT_NEAR(player->robotHead->eulerAngles().y, 90, 2);
    EXPECT_NEAR(player->lastAimRotationY, player->robotHead->eulerAngles().y, 1e-3);

    // A low lowering speed snaps head and pivot to the target at once.
    Place(bot, {0, 0, -70}, 0);  // due south
    player->LookAtTarget(false, nullptr, 0.1f);
    EXPECT_NEAR(player->robotHead->eulerAngles().y, 180, 1e-2);
    EXPECT_NEAR(player->aimRoot->eulerAngles().y, 180, 1e-2);
    EXPECT_NEAR(player->CurrentAimRotationY, 180, 1e-2);
}

TEST_F(RobotBehaviourTest, ARocketWithoutATargetFliesAlongTheHeadsDirection) {
    StartDuel();
    Place(player, {0, 0, -40}, 0);
    Place(bot, {-60, 0, -40}, 0);
    player->SetTarget(nullptr);
    player->robotHead->SetRotation(Quaternion::Euler(0, 90, 0));  // head turned east

    player->RocketSpawn(false);
    GameObject* rocket = nullptr;
    for (auto& copy : PoolManager::cache.at("Rocket").pool)
        if (copy && copy->activeSelf()) rocket = copy.get();
    ASSERT_NE(rocket, nullptr);
    EXPECT_NEAR(rocket->transform().eulerAngles().y, 90, 1e-2);
    auto* bullet = rocket->GetComponent<BulletBehaviour>();
    EXPECT_EQ(bullet->owner.get(), player);
    EXPECT_FLOAT_EQ(bullet->damage, RCC::GetRocketDamage(3));
    EXPECT_FLOAT_EQ(bullet->bulletSpeed, RCC::GetRocketSpeed(0, 3));
    const Vector3 start = rocket->transform().position();
    engine.RunFor(0.2);
    const Vector3 moved = rocket->transform().position() - start;
    EXPECT_GT(moved.x, 20);
    EXPECT_NEAR(moved.z, 0, 0.5);

    // With a target the rocket looks at a point 3 units above it.
    engine.RunFor(RCC::GetRocketCd());
    player->SetTarget(bot);
    player->RocketSpawn(false);
    GameObject* aimed = nullptr;
    for (auto& copy : PoolManager::cache.at("Rocket").pool)
        if (copy && copy->activeSelf()) aimed = copy.get();
    ASSERT_NE(aimed, nullptr);
    const Vector3 toGoal =
        (bot->GetPosition() + Vector3(0, 3, 0) - aimed->transform().position()).normalized();
    EXPECT_GT(Vector3::Dot(aimed->transform().forward(), toGoal), 0.999f);
}

TEST_F(RobotBehaviourTest, ADeathIsReportedOnceAndOnlyTheLocalPlayersHitsVibrate) {
    StartDuel();
    EXPECT_TRUE(player->isLocalPlayer);
    EXPECT_FALSE(bot->isLocalPlayer);
    bot->GetDamage(10, player, true);
    EXPECT_EQ(Vibration::RequestCount(), 0);
    player->GetDamage(10, bot, true);
    player->GetDamage(10, bot, false);
    EXPECT_EQ(Vibration::RequestCount(), 1);

    LogCapture log;
    bot->GetDamage(500, player, false);
    EXPECT_FALSE(bot->IsAlive());
    EXPECT_EQ(bot->GetHUDInfo().maxHp, 160);
    // Hit points at zero while inactive: no second report.
    bot->GetDamage(10, player, false);
    EXPECT_EQ(log.Count(LogLevel::Warning, "Robot Already dead"), 0);
}

TEST_F(RobotBehaviourTest, TheEndOfTheMatchLocksMovementAndHookDriveAnimationAndDust) {
    StartDuel();
    auto* body = player->GetComponent<Rigidbody>();
    EXPECT_FALSE(body->isKinematic());
    EventManager::TriggerEvent(EventManagerDataBase::EndGame, false);
    EXPECT_TRUE(body->isKinematic());

    player->MoveDirtEffect(4);
    for (MeshRenderer* dust : player->dirtEffectMeshes)
        EXPECT_FLOAT_EQ(dust->material.GetVector("_Direction").z, 0.6f);
    EXPECT_FALSE(player->haveAnimations);
    player->TurnAnimation(12.5f);
    EXPECT_FLOAT_EQ(player->CurrentTurnAngle, 12.5f);

    const HUDInfo info = player->GetHUDInfo();
    EXPECT_EQ(info.playerId, 0);
    EXPECT_FLOAT_EQ(info.currentHp, player->CurrentHp);
    EXPECT_EQ(info.position, player->GetPosition());
}

// The session's role as the robot reads it, for one test.
class Role {
public:
    Role(bool online, bool server) : online_(ClientThing::Online), server_(ClientThing::IsServer) {
        ClientThing::Online = online;
        ClientThing::IsServer = server;
    }
    ~Role() {
        ClientThing::Online = online_;
        ClientThing::IsServer = server_;
    }

private:
    bool online_, server_;
};

TEST_F(RobotBehaviourTest, AClientLeavesDeathsAndRocketsToTheHost) {
    StartDuel();
    Place(player, {0, 0, -40}, 0);
    Place(bot, {0, 0, -15}, 180);
    const Role client(true, false);

    // Its own shot is shown but decided by the host: no damage here.
    ASSERT_TRUE(player->Shoot(false));
    EXPECT_FLOAT_EQ(bot->CurrentHp, 160);
    // Hit points at zero: the host's death message decides.
    bot->GetDamage(500, player, false);
    EXPECT_TRUE(bot->IsAlive());
    // Its rocket comes with the host's answer; a replayed one carries no damage.
    auto activeRockets = [] {
        int n = 0;
        for (auto& copy : PoolManager::cache.at("Rocket").pool) n += copy && copy->activeSelf() ? 1 : 0;
        return n;
    };
    player->RocketSpawn(false);
    EXPECT_EQ(activeRockets(), 0);
    player->RocketSpawn(true);
    ASSERT_EQ(activeRockets(), 1);
    for (auto& copy : PoolManager::cache.at("Rocket").pool) {
        if (copy && copy->activeSelf()) {
            EXPECT_FLOAT_EQ(copy->GetComponent<BulletBehaviour>()->damage, 0);
        }
    }
}

TEST_F(RobotBehaviourTest, TheHostResolvesReplayedShotsAndDeclaresDeaths) {
    StartDuel();
    Place(player, {0, 0, -40}, 0);
    Place(bot, {0, 0, -15}, 180);
    const Role host(true, true);
    ASSERT_TRUE(player->Shoot(true));
    EXPECT_FLOAT_EQ(bot->CurrentHp, 160 - RCC::GetBulletDamage(3));
    bot->GetDamage(500, player, false);
    EXPECT_FALSE(bot->IsAlive());
}

TEST_F(RobotBehaviourTest, ChangeSkinPaintsEverySkinnablePart) {
    StartBattle();
    RobotBehaviour* robot = Create(3, "BOT_3", 3);
    auto* skin = robot->GetComponent<RobotSkinController>();
    ASSERT_NE(skin, nullptr);
    LogCapture log;
    skin->ChangeSkin(std::nullopt);
    EXPECT_EQ(log.Count("Change skin - " + robot->gameObject()->name()), 1);
    int painted = 0;
    for (MeshRenderer* mesh : robot->gameObject()->GetComponentsInChildren<MeshRenderer>(true))
        painted += mesh->material.GetTexture(Material::kSkinSlot) == "camo" ? 1 : 0;
    EXPECT_EQ(painted, 0);
    skin->ChangeSkin("camo");
    int skinnable = 0;
    for (MeshRenderer* mesh : robot->gameObject()->GetComponentsInChildren<MeshRenderer>(true)) {
        if (!mesh->material.HasTexture(Material::kSkinSlot)) continue;
        ++skinnable;
        EXPECT_EQ(mesh->material.GetTexture(Material::kSkinSlot), "camo");
        EXPECT_EQ(mesh->material.textures.find(Material::kSkinSlot)->second.tiling, Vector2(5, 5));
    }
    EXPECT_GE(skinnable, 3);
}

// Stands in for the bot's state machine: records what the robot asks of it.
class RecordingMachine : public Component, public IBotStateController {
public:
    std::vector<bool> setups;
    std::vector<Transform*> waypoints;
    void SetupAI(bool active, const std::vector<Transform*>& w) override {
        setups.push_back(active);
        waypoints = w;
    }
};

TEST_F(RobotBehaviourTest, ABotsLockSwitchesItsStateMachineAndItsControlModeTheBodyLocks) {
    StartBattle();
    for (int i = 0; i < 8; ++i) {
        GameObject* point = GameObject::Create("Waypoint_" + std::to_string(i));
        point->SetTag("waypoint");
    }
    RobotBehaviour* robot = Create(4, "BOT_0", 4);
    auto* bot = dynamic_cast<EnemyControll*>(robot);
    ASSERT_NE(bot, nullptr);
    auto* machine = bot->gameObject()->AddComponent<RecordingMachine>();
    bot->stateController = machine;
    bot->PickWaypoints();
    EXPECT_EQ(bot->WayPointList.size(), 8u);
    ASSERT_EQ(static_cast<int>(bot->k.size()), bot->wayCount);
    for (size_t i = 0; i < bot->k.size(); ++i)
        for (size_t j = i + 1; j < bot->k.size(); ++j) EXPECT_NE(bot->k[i], bot->k[j]);

    bot->LockMove(true);
    bot->LockMove(false);
    EXPECT_EQ(machine->setups, (std::vector<bool>{false, true}));
    EXPECT_EQ(machine->waypoints, bot->k);

    auto* body = bot->GetComponent<Rigidbody>();
    bot->SetControlMode(true);
    EXPECT_TRUE(bot->isServerSync);
    EXPECT_FALSE(machine->enabled());
    EXPECT_EQ(body->constraints(),
              RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotationY);
    bot->SetControlMode(false);
    EXPECT_FALSE(bot->isServerSync);
    EXPECT_TRUE(machine->enabled());
    EXPECT_EQ(body->constraints(), RigidbodyConstraints::FreezeAll);
}

}  // namespace
}  // namespace BattleTest
