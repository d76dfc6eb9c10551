// The robots' abilities on the real battle screen: the gun's clip and reload, the rocket and
// acceleration cooldowns, the attack lock, and the respawn wait.
#include "BattleFixture.h"

#include "battle/abilities/RobotAccelerationAbility.h"
#include "battle/abilities/RobotRegenerationAbility.h"
#include "battle/abilities/RobotRespawnAbility.h"
#include "battle/abilities/RobotRocketAbility.h"
#include "battle/abilities/RobotShootingAbility.h"
#include "battle/abilities/RobotsAbilitiesManager.h"
#include "battle/hud/MatchStartTimerManager.h"
#include "battle/match/GamePlayConstants.h"
#include "battle/robot/RobotsConstantsCharacteristics.h"

#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Text.h"

namespace BattleTest {
namespace {

using RCC = RobotsConstantsCharacteristics;

// Drives the abilities through their shared manager in a duel between robot 0, the local player,
// and robot 1, a bot. StartDuel has to come first: it starts the battle, fetches the manager and
// waits for the first spawn. Tests that need attacks then run past the spawn protection, and
// AimAtNothing keeps shots from hurting anyone. After that the tests advance game time and compare
// clip, cooldown and lock state, kept per player id, with the configured values.
class RobotAbilitiesTest : public BattleFixture {
protected:
    void StartDuel() {
        StartBattle();
        abilities = RobotsAbilitiesManager::Instance();
        ASSERT_NE(abilities, nullptr);
        player = Create(0, "UNIT_0", 0);
        bot = Create(1, "BOT_1", 1);
        ASSERT_NE(player, nullptr);
        ASSERT_NE(bot, nullptr);
        engine.RunFrames(2);  // the first spawn
        ASSERT_TRUE(player->IsAlive());
    }

    // The player faces away from everything, so that shots hit nothing.
    void AimAtNothing() {
        player->transform()->SetPositionAndRotation({0, 0, -40}, Quaternion::Euler(0, 180, 0));
        bot->transform()->SetPosition({-60, 0, 40});
        // Passes the moved transforms to the physics world, so that the next ray cast sees the new
        // positions.
        Physics::SyncTransforms();
    }

    RobotsAbilitiesManager* abilities = nullptr;
    RobotBehaviour* player = nullptr;
    RobotBehaviour* bot = nullptr;
};

TEST_F(RobotAbilitiesTest, HoldingTheTriggerEmptiesTheClipOfFifteenAtTheFireRateThenReloadsForSixSeconds) {
    StartDuel();
    RunPastProtection();
    AimAtNothing();
    RobotShootingAbility* gun = abilities->robotShootingAbility;
    ASSERT_EQ(RCC::GetBulletsClipSize(), 15);
    EXPECT_EQ(gun->robotsCurrentClipSize[0], 15);
    // For the gun, IsCoolDown is true while the clip has rounds and false once it is empty. For
    // the rocket and acceleration it is true while they wait.
    EXPECT_TRUE(gun->IsCoolDown(0));
    EXPECT_FLOAT_EQ(gun->GetCoolDownPercent(0), 0);

    // Held down: every frame asks to shoot; a round goes only when the gun has reloaded between shots.
    int rounds = 15;
    double emptiedAt = -1;
    const double start = Time::timeAsDouble();
    while (Time::timeAsDouble() - start < 4) {
        // Shooting also returns true in frames between two shots, so its result can't count
        // rounds. The loop watches the clip size instead.
        EXPECT_TRUE(abilities->Shooting(player) || gun->robotsCurrentClipSize[0] == 0);
        if (gun->robotsCurrentClipSize[0] < rounds) {
            rounds = gun->robotsCurrentClipSize[0];
            if (rounds == 0) emptiedAt = Time::timeAsDouble() - start;
        }
        engine.RunFrame();
    }
    EXPECT_EQ(rounds, 0);
    // The gun is ready again in the first frame after each reload period.
    EXPECT_GE(emptiedAt, 14 * RCC::GetBulletsRateFire() - 0.01);
    // Fifteen rounds have fourteen gaps, as the first goes at once. Each gap may end up to one
    // frame of 1/30 s late, about 0.47 s over the whole clip.
    EXPECT_LE(emptiedAt, 14 * (RCC::GetBulletsRateFire() + 1.0 / 30));
    EXPECT_FALSE(gun->IsCoolDown(0));
    EXPECT_GT(gun->GetCoolDownPercent(0), 0);
    EXPECT_FALSE(abilities->Shooting(player));

    // Empty for the reload time after the last round, then full again.
    RunUntil([&] { return gun->robotsCurrentClipSize[0] == 15; }, 10);
    // The reload was already running during the rest of the 4 s loop, so its length is measured
    // from the last round and not from the start of this wait.
    EXPECT_NEAR(Time::timeAsDouble() - start - emptiedAt, RCC::GetBulletsCd(), 0.1);
    EXPECT_TRUE(abilities->Shooting(player));
    EXPECT_EQ(gun->robotsCurrentClipSize[0], 14);
    // While rounds are left, the gun's percentage is the spent share of the clip: one round of 15
    // gives about 0.067.
    EXPECT_NEAR(gun->GetCoolDownPercent(0), 1.0f / 15, 1e-5);
}

TEST_F(RobotAbilitiesTest, ARespawnedRobotGetsAFullClip) {
    StartDuel();
    RunPastProtection();
    AimAtNothing();
    RobotShootingAbility* gun = abilities->robotShootingAbility;
    for (int i = 0; i < 7; ++i) {
        abilities->Shooting(player);
        // The extra 0.02 s lets the gun get ready between shots, so all seven calls fire and 15 -
        // 7 = 8 rounds remain.
        engine.RunFor(RCC::GetBulletsRateFire() + 0.02);
    }
    EXPECT_EQ(gun->robotsCurrentClipSize[0], 8);
    player->GetDamage(1000, bot, false);
    RunUntil([&] { return player->IsAlive(); }, 5);
    ASSERT_TRUE(player->IsAlive());
    EXPECT_EQ(gun->robotsCurrentClipSize[0], 15);
}

TEST_F(RobotAbilitiesTest, AttacksAreRefusedBeforeTheMatchRunsAndWhileProtectedButAccelerationWorks) {
    StartDuel();
    ASSERT_EQ(GamePlayManager::GameStatus, GameStatusEnum::StartGame);
    EXPECT_TRUE(abilities->IsLockAttackAbility(0));
    EXPECT_FALSE(abilities->Shooting(player));
    EXPECT_FALSE(abilities->UseRocket(player));
    // The same robot that was just refused both attacks may accelerate: the lock covers attacks
    // only.
    EXPECT_TRUE(abilities->UseAccelerate(player));
    EXPECT_TRUE(player->IsAcceleration);

    RunToMatchStart();
    // The driving time after the start: protected, the attacks still locked.
    engine.RunFrames(2);
    EXPECT_TRUE(player->IsImmortal);
    EXPECT_TRUE(abilities->IsLockAttackAbility(0));
    EXPECT_FALSE(abilities->Shooting(player));
    engine.RunFor(GamePlayConstants::GetDrivingTime() + 0.1);
    EXPECT_FALSE(abilities->IsLockAttackAbility(0));
    AimAtNothing();
    EXPECT_TRUE(abilities->Shooting(player));

    LogCapture log;
    EventManager::TriggerEvent(EventManagerDataBase::i_b_SpiritMode, 5, true);
    // The repeated event logs an error and adds no second entry. With a single entry in the list,
    // one false event is enough to unlock the robot.
    EventManager::TriggerEvent(EventManagerDataBase::i_b_SpiritMode, 5, true);
    EXPECT_EQ(log.Count(LogLevel::Error, "robotsWithLockAbility already contains"), 1);
    EXPECT_EQ(std::count(abilities->robotsWithLockAbility.begin(), abilities->robotsWithLockAbility.end(), 5),
              1);
    EventManager::TriggerEvent(EventManagerDataBase::i_b_SpiritMode, 5, false);
    EXPECT_FALSE(abilities->IsLockAttackAbility(5));
}

TEST_F(RobotAbilitiesTest, RocketAndAccelerationWaitForTheirCooldowns) {
    StartDuel();
    RunPastProtection();
    AimAtNothing();
    struct Case {
        RobotAbilityBehaviour* ability;
        bool rocket;  // else acceleration
        // The expected waiting time in seconds, checked against the ability's own value before it
        // is used to advance time.
        float coolDown;
    } cases[] = {
        {abilities->robotRocketAbility, true, 3},
        {abilities->robotAccelerationAbility, false, 10},
    };
    auto use = [this](const Case& c) {
        return c.rocket ? abilities->UseRocket(player) : abilities->UseAccelerate(player);
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.ability->AbilityCoolDown(), c.coolDown);
        EXPECT_TRUE(use(c));
        EXPECT_TRUE(c.ability->IsCoolDown(0));
        EXPECT_FLOAT_EQ(c.ability->GetCoolDownPercent(0), 1);
        EXPECT_FALSE(use(c));
        engine.RunFor(c.coolDown / 2);
        // The percentage falls from 1 to 0 over the wait, so half the time, 1.5 s for the rocket
        // or 5 s for acceleration, leaves about 0.5.
        EXPECT_NEAR(c.ability->GetCoolDownPercent(0), 0.5f, 0.02f);
        EXPECT_FALSE(use(c));
        // The two halves add up to one cooldown plus 0.05 s. The ability is ready by then only
        // because the refused uses did not restart the wait.
        engine.RunFor(c.coolDown / 2 + 0.05);
        EXPECT_FALSE(c.ability->IsCoolDown(0));
        EXPECT_FLOAT_EQ(c.ability->GetCoolDownPercent(0), 0);
        EXPECT_TRUE(use(c));
    }
}

TEST_F(RobotAbilitiesTest, TheRespawnWaitShowsTheLocalCountdownAndHandsTheSpawnToTheMatchController) {
    StartDuel();
    RunPastProtection();
    RobotRespawnAbility* respawn = abilities->robotRespawnAbility;
    // The wait is one second shorter than the respawn time, because the spawn that follows takes
    // the last second itself.
    EXPECT_FLOAT_EQ(respawn->AbilityCoolDown(), GamePlayConstants::GetRespawnTime() - 1);

    LogCapture log;
    player->GetDamage(1000, bot, false);
    ASSERT_FALSE(player->IsAlive());
    EXPECT_EQ(log.Count("Wait respawn - 0"), 1);
    MatchStartTimerManager* countdown = MatchStartTimerManager::Instance();
    EXPECT_EQ(countdown->infoText->text, "ВОЗРОЖДЕНИЕ ЧЕРЕЗ");
    EXPECT_TRUE(countdown->matchStartTimerManager->activeSelf());
    EXPECT_TRUE(respawn->IsCoolDown(0));

    // A bot's death shows nothing to the player.
    countdown->StopTimer();
    bot->GetDamage(1000, player, false);
    EXPECT_EQ(log.Count("Wait respawn - 1"), 1);
    // The player's own countdown was stopped just before the bot died, so a visible panel here
    // could only come from the bot's death.
    EXPECT_FALSE(countdown->matchStartTimerManager->activeSelf());

    // Resetting a running wait ends it at its next step; the robot then comes after the spawn's second.
    respawn->ResetCd(1);
    engine.RunFrames(2);
    EXPECT_FALSE(respawn->IsCoolDown(1));
    // The reset ends the wait but not the spawn's own second, so the bot is still down after two
    // frames and alive after another 1.1 s.
    EXPECT_FALSE(bot->IsAlive());
    engine.RunFor(1.1);
    EXPECT_TRUE(bot->IsAlive());
    // The reset named robot 1 only, so the player's wait keeps running.
    EXPECT_FALSE(player->IsAlive());

    // Resetting with no wait running spawns at once (with the spawn's second).
    RunUntil([&] { return player->IsAlive(); }, 5);
    ASSERT_TRUE(player->IsAlive());
    // Switching the object off takes the robot out without a death, so no respawn wait begins. The
    // check below confirms that before the reset.
    player->gameObject()->SetActive(false);
    ASSERT_FALSE(respawn->IsCoolDown(0));
    abilities->ResetCd(0);
    engine.RunFor(1.1);
    EXPECT_TRUE(player->IsAlive());
}

TEST_F(RobotAbilitiesTest, TheHealingDelayStartsAtTheSpawnAndTheDelayNeverCountsAsUsed) {
    StartDuel();
    RobotRegenerationAbility* regeneration = abilities->robotRegenerationAbility;
    EXPECT_FLOAT_EQ(regeneration->AbilityCoolDown(), 4);
    // Nobody has hit the bot yet, so this delay can only come from its spawn.
    EXPECT_TRUE(regeneration->IsCoolDown(1));
    // Asking for healing during the delay returns false and leaves the delay running.
    EXPECT_FALSE(abilities->WaitingRegeneration(bot));
    EXPECT_TRUE(regeneration->IsCoolDown(1));
    engine.RunFor(4.1);
    EXPECT_FALSE(regeneration->IsCoolDown(1));
}

}  // namespace
}  // namespace BattleTest
