// Wrecks: one per robot, made with the robot, shown where it died, sinking and gone after 14 s, and the
// same wreck moved and restarted at the player's next death.
#include "BattleFixture.h"

#include "battle/match/DeadRobotsManager.h"
#include "battle/robot/DeadRobotController.h"

#include "platform/render/Animator.h"

namespace BattleTest {
namespace {

class DeadRobotsManagerTest : public BattleFixture {
protected:
    // Starts the battle before looking the manager up, then makes the victim as robot 1 and the
    // attacker as robot 2, on different teams. The protected period must be over by the end,
    // because a protected robot takes no damage and KillAt would fail.
    void SetUp() override {
        BattleFixture::SetUp();
        StartBattle();
        wrecks = FindObjectOfType<DeadRobotsManager>();
        ASSERT_NE(wrecks, nullptr);
        victim = Create(1, "BOT_2", 1);
        attacker = Create(2, "BOT_1", 2);
        RunPastProtection();
    }

    // Moves the robot first, so that the wreck has a known place to appear. The assertion returns
    // from this helper only; after a failure the calling test goes on.
    void KillAt(Vector3 at) {
        victim->transform()->SetPosition(at);
        victim->GetDamage(10000, attacker, false);
        ASSERT_FALSE(victim->IsAlive());
    }

    DeadRobotsManager* wrecks = nullptr;
    RobotBehaviour* victim = nullptr;
    RobotBehaviour* attacker = nullptr;
};

TEST_F(DeadRobotsManagerTest, EachRobotGetsOneHiddenWreckOfItsModel) {
    ASSERT_TRUE(wrecks->deadRobots.contains(1));
    GameObject* wreck = wrecks->deadRobots[1].get();
    ASSERT_NE(wreck, nullptr);
    EXPECT_EQ(wreck->name(), "DeadRobot_1");
    EXPECT_FALSE(wreck->activeSelf());
    EXPECT_EQ(wreck->transform().parent(), match->parentAnchor);
    EXPECT_NE(wreck->GetComponent<DeadRobotController>(), nullptr);

    LogCapture log;
    // A second request for id 1 must log the error and leave the first wreck in place.
    wrecks->AddDeadRobot(1, 2, std::nullopt);
    EXPECT_EQ(log.Count(LogLevel::Error, "deadRobots already contains player id - 1"), 1);
    EXPECT_EQ(wrecks->deadRobots[1].get(), wreck);
}

TEST_F(DeadRobotsManagerTest, AWreckShowsWhereTheRobotDiedSinksAndDisappears) {
    KillAt({10, 0, 5});
    GameObject* wreck = wrecks->deadRobots[1].get();
    EXPECT_TRUE(wreck->activeSelf());
    EXPECT_EQ(wreck->transform().position(), Vector3(10, 0, 5));
    EXPECT_EQ(wreck->GetComponent<Animator>()->TriggerCount("Death"), 1);

    // Stops 0.1 s short of the sinking; the next 3.1 s then end 3 s into it. A depth of 3 at that
    // moment means about 1 unit per second.
    engine.RunFor(DeadRobotController::kSinkDelay - 0.1);
    EXPECT_NEAR(wreck->transform().position().y, 0, 1e-4f);
    engine.RunFor(3.1);
    EXPECT_NEAR(wreck->transform().position().y, -3, 0.05f);
    auto* controller = wreck->GetComponent<DeadRobotController>();
    RunUntil([&] { return !wreck->activeSelf(); }, 12);
    EXPECT_FALSE(wreck->activeSelf());
    EXPECT_LE(controller->timer, 0);
}

TEST_F(DeadRobotsManagerTest, ASecondDeathMovesTheSameWreckAndRestartsItsTimer) {
    KillAt({10, 0, 5});
    GameObject* wreck = wrecks->deadRobots[1].get();
    // The wait and the protection take at most 5 + 2.2 = 7.2 s of the wreck's 14, so it is still
    // showing when the second death comes.
    RunUntil([&] { return victim->IsAlive(); }, 5);
    ASSERT_TRUE(victim->IsAlive());
    engine.RunFor(2.2);  // past the respawn protection
    ASSERT_TRUE(wreck->activeSelf());
    KillAt({-30, 0, 20});
    EXPECT_EQ(wrecks->deadRobots[1].get(), wreck);
    EXPECT_TRUE(wreck->activeSelf());
    EXPECT_EQ(wreck->transform().position(), Vector3(-30, 0, 20));
    // No frame has run since the kill, so a restarted timer reads its full value.
    EXPECT_NEAR(wreck->GetComponent<DeadRobotController>()->timer, 14, 0.05f);
    EXPECT_EQ(wreck->GetComponent<Animator>()->TriggerCount("Death"), 2);
}

TEST_F(DeadRobotsManagerTest, AKillOfAPlayerWithoutAWreckIsReported) {
    LogCapture log;
    // Raised by hand with attacker 2 and dead player 9, an id no robot was made for.
    EventManager::TriggerEvent(EventManagerDataBase::i_i_AddScore, 2, 9);
    EXPECT_EQ(log.Count(LogLevel::Warning, "deadRobots does not contain key player id - 9"), 1);
}

}  // namespace
}  // namespace BattleTest
