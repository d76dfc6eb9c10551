// The decision and action kinds and the robot side of a bot, on real robots in a small battle.
#include "BotFixture.h"

#include "bot_ai/Actions.h"
#include "bot_ai/Decisions.h"

#include "battle/robot/FieldOfView.h"
#include "platform/core/Log.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/Rigidbody.h"

namespace BotTest {
namespace {

using namespace BotAi;

// Decisions with nothing picked, on a bare controller.
TEST(BotDecisionsWithoutTarget, AnswerAsIfTheBotHadNoTarget) {
    // The engine must exist before the first object is created. No battle is loaded, so the
    // controller has only what the test gives it.
    Engine engine;
    auto* go = GameObject::Create("Bot");
    auto* c = go->AddComponent<StateController>();
    // Despite its name, enemyPos is given the bot's own transform here; the position checks
    // measure from it.
    c->enemyPos = &go->transform();
    struct Case {
        const char* what;
        std::shared_ptr<Decision> decision;
        bool expected;
    };
    // The two kinds that ask whether the target is gone answer true, and the three that need one
    // answer false. The last row has no view set, so LookDecision must cope with a null sensor.
    const std::vector<Case> cases = {
        {"DismissDecision", std::make_shared<DismissDecision>(), true},
        {"MissTargetDecision", std::make_shared<MissTargetDecision>(), true},
        {"SoCloseDecision", std::make_shared<SoCloseDecision>(), false},
        {"BattelDecision", std::make_shared<BattelDecision>(), false},
        {"LookDecision without a sight sensor", std::make_shared<LookDecision>(), false},
    };
    for (const auto& tc : cases) EXPECT_EQ(tc.decision->Decide(*c), tc.expected) << tc.what;
}

TEST(BotDecisionsWithoutTarget, LookWithNothingVisibleKeepsTheChaseTarget) {
    Engine engine;
    auto* go = GameObject::Create("Bot");
    auto* c = go->AddComponent<StateController>();
    // Unlike the table above, this bot has a sensor that simply sees nothing. LookDecision writes
    // its findings only when it picks somebody, so an earlier target and the lookPlayer flag
    // survive an empty look.
    c->view = GameObject::Create("FieldOfView", &go->transform())->AddComponent<FieldOfView>();
    GameObject* earlier = GameObject::Create("EarlierTarget");
    c->chaseTarget = earlier;
    c->lookPlayer = true;
    EXPECT_FALSE(LookDecision{}.Decide(*c));
    EXPECT_EQ(c->chaseTarget.get(), earlier);
    EXPECT_TRUE(c->lookPlayer);
}

TEST(BotDecisionsWithoutTarget, PositionChecksAndTheExplorerLine) {
    Engine engine;
    auto* go = GameObject::Create("Bot 7");
    auto* c = go->AddComponent<StateController>();
    c->enemyPos = &go->transform();
    // The bot stands at the origin, so these points are exactly 1 and 3 away, on the limits of the
    // two decisions. The first limit is inclusive and the second is not, which is why 2.9 is tried
    // next.
    c->lastPosPlayer = {0, 0, 1};
    c->escPos = {0, 0, 3};
    WaitScanDecision scan;       // at most 1
    ResumeChaneDecision resume;  // less than 3
    EXPECT_TRUE(scan.Decide(*c));
    EXPECT_FALSE(resume.Decide(*c));
    c->escPos = {0, 0, 2.9f};
    EXPECT_TRUE(resume.Decide(*c));
    ExplorerDecision explorer;
    LogCapture log;
    // The answer turns true at a count of 10. The line is logged on each call whatever the answer,
    // so two calls leave two lines.
    c->countCircle = 9;
    EXPECT_FALSE(explorer.Decide(*c));
    c->countCircle = 10;
    EXPECT_TRUE(explorer.Decide(*c));
    EXPECT_EQ(log.Count("Explorer Bot 7"), 2);
}

TEST(BotDecisionsWithoutTarget, MoveAroundCirclesOnTheBotsOwnAngle) {
    Engine engine;
    auto* go = GameObject::Create("Bot");
    auto* c = go->AddComponent<StateController>();
    auto* other = GameObject::Create("Other")->AddComponent<StateController>();
    c->enemyPos = &go->transform();
    other->enemyPos = other->transform();
    // Gives deltaTime a value; with a step of zero the angle would not advance.
    engine.RunFrame();
    // One action object serves both bots, so the angle has to be kept in each controller. Kept in
    // the action, it would have advanced twice by the time the second bot is checked.
    MoveAroundAction circle;
    circle.Radius = 2;
    circle.Act(*other);  // another bot's turn does not advance this bot's angle
    circle.Act(*c);
    const float angle = circle.RotateSpeed * Time::deltaTime();
    EXPECT_FLOAT_EQ(c->circleAngle, angle);
    // The angle is measured from the z axis: zero would be the point (0, 2) in x and z, and a
    // small positive angle moves the bot toward +x.
    EXPECT_NEAR(go->transform().position().x, std::sin(angle) * 2, 1e-4f);
    EXPECT_NEAR(go->transform().position().z, std::cos(angle) * 2, 1e-4f);
}

// Two bots of teams 1 and 2 facing each other 25 apart, and a third of team 1 beside the first; their
// machines are off so that the tests drive the decisions.
class BotSideTest : public BotFixture {
protected:
    void SetUp() override {
        BotFixture::SetUp();
        StartBots(0);
        Create(1, "BOT_0", 1);
        Create(2, "BOT_1", 2);
        Create(3, "BOT_2", 1);
        RunPastProtection();
        for (int id : {1, 2, 3}) Machine(id)->SetupAI(false, {});
        // Bots 1 and 2 share x = 0 at z = -20 and z = 5, which is the distance of 25 that the
        // limits in the tests are built on. Yaw 0 looks along +z and 180 back along -z, so they
        // face each other.
        Place(1, {0, 0, -20}, 0);
        Place(2, {0, 0, 5}, 180);
        Place(3, {-30, 0, -20}, 0);
        engine.RunFrames(2);
    }

    void Place(int id, Vector3 position, float yaw) {
        Bot(id)->transform()->SetPositionAndRotation(position, Quaternion::Euler(0, yaw, 0));
    }
};

TEST_F(BotSideTest, LookPicksAnOpponentInTheLineOfFireAndNeverATeamMate) {
    StateController& c = *Machine(1);
    LookDecision look;
    // The team mate is put into the visible list by hand, so that LookDecision itself has to
    // reject it and not the sensor.
    c.view->visibleTargets = {Ref<GameObject>(Bot(3)->gameObject())};
    EXPECT_FALSE(look.Decide(c));
    EXPECT_FALSE(c.lookPlayer);
    // Refreshes the list at once, with no need to wait for the sensor's own next query.
    c.view->FindVisibleTargets();
    ASSERT_FALSE(c.view->visibleTargets.empty());
    EXPECT_TRUE(look.Decide(c));
    EXPECT_EQ(c.chaseTarget.get(), Bot(2)->gameObject());
    EXPECT_TRUE(c.lookPlayer);
    EXPECT_TRUE(BattelDecision{}.Decide(c));
    SoCloseDecision close;
    // The bots are exactly 25 apart. SoCloseDecision includes its limit, while DismissDecision
    // needs a distance beyond its own, so at 25 the first is true and the second false, and at
    // 24.9 they swap.
    close.stopDistance = 25;
    EXPECT_TRUE(close.Decide(c));
    close.stopDistance = 24.9f;
    EXPECT_FALSE(close.Decide(c));
    DismissDecision dismiss;
    dismiss.enemyDistance = 25;
    EXPECT_FALSE(dismiss.Decide(c));
    dismiss.enemyDistance = 24.9f;
    EXPECT_TRUE(dismiss.Decide(c));
}

TEST_F(BotSideTest, TheRobotSideAimsFiresAndForgetsATargetThatDied) {
    StateController& c = *Machine(1);
    // The target is set by hand, as LookDecision would have left it. From here the robot side has
    // to take it over, aim and fire.
    c.chaseTarget = Bot(2)->gameObject();
    c.lookPlayer = true;
    const float hp = Bot(2)->CurrentHp;
    engine.RunFor(2);
    EXPECT_EQ(Bot(1)->Target(), static_cast<IDamagable*>(Bot(2)));
    EXPECT_LT(Bot(2)->CurrentHp, hp);
    EXPECT_FALSE(MissTargetDecision{}.Decide(c));

    // Bot 3 deals the blow, so the target dies by another's hand and bot 1 has to notice it by
    // itself. One frame later both the target and the flag are cleared, and MissTargetDecision
    // changes its answer.
    Bot(2)->GetDamage(1e6f, Bot(3), false);
    ASSERT_FALSE(Bot(2)->IsAlive());
    engine.RunFrame();
    EXPECT_EQ(c.chaseTarget.get(), nullptr);
    EXPECT_FALSE(c.lookPlayer);
    EXPECT_TRUE(MissTargetDecision{}.Decide(c));
}

TEST_F(BotSideTest, APickedTargetWithoutARobotIsReportedOnceAndForgotten) {
    StateController& c = *Machine(1);
    c.chaseTarget = GameObject::Create("NotARobot");
    c.lookPlayer = true;
    LogCapture log;
    // The error is logged once although three frames run, because the target is dropped when it is
    // first found to have no robot.
    engine.RunFrames(3);
    EXPECT_EQ(log.Count(LogLevel::Error, "damagableTarget == null"), 1);
    EXPECT_FALSE(c.lookPlayer);
    EXPECT_EQ(c.chaseTarget.get(), nullptr);
}

TEST_F(BotSideTest, TheMovementLockAndTheControlModeSwitchTheMachine) {
    EnemyControll& bot = *Bot(1);
    StateController& c = *Machine(1);
    auto* agent = bot.GetComponent<NavMeshAgent>();
    // Unlocking starts the machine, enables the agent and hands over the waypoints; locking again
    // stops the first two.
    bot.LockMove(false);
    EXPECT_TRUE(c.aiActive);
    EXPECT_TRUE(agent->enabled());
    EXPECT_EQ(c.wayPointList, bot.k);
    bot.LockMove(true);
    EXPECT_FALSE(c.aiActive);
    EXPECT_FALSE(agent->enabled());

    // The control mode switches the component itself, separately from aiActive, which the movement
    // lock sets. A robot driven by messages has only its height and its yaw frozen, while one
    // under bot logic is frozen completely.
    bot.SetControlMode(true);
    EXPECT_TRUE(bot.isServerSync);
    EXPECT_FALSE(c.enabled());
    EXPECT_EQ(bot.GetComponent<Rigidbody>()->constraints(),
              RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotationY);
    bot.SetControlMode(false);
    EXPECT_FALSE(bot.isServerSync);
    EXPECT_TRUE(c.enabled());
    EXPECT_EQ(bot.GetComponent<Rigidbody>()->constraints(), RigidbodyConstraints::FreezeAll);
}

TEST_F(BotSideTest, BattelActionHeadsForAGroundPointAroundTheBotAndKeepsIt) {
    StateController& c = *Machine(1);
    Place(1, {60, 0, -20}, 0);
    engine.RunFrames(2);
    c.SetupAI(true, {});
    State fight;
    auto roam = std::make_shared<BattelAction>();
    roam->goalDistance = 12;
    fight.actions.push_back(roam);
    // The controller is given a plain pointer, so the state has to outlive every frame that runs
    // below.
    c.currentState = &fight;
    const Vector3 start = Bot(1)->transform()->position();
    engine.RunFrame();
    ASSERT_TRUE(c.goalPoint.has_value());
    const Vector3 goal = *c.goalPoint;
    EXPECT_NEAR(goal.y, start.y, 0.01f);
    // The goal lies goalDistance, 12 units, from the start over the ground; the height was checked
    // separately above.
    EXPECT_NEAR(Vector2::Distance({goal.x, goal.z}, {start.x, start.z}), 12, 0.2f);
    engine.RunFor(0.3);
    EXPECT_EQ(*c.goalPoint, goal);
    // A new goal is expected once the present one has been dealt with. The last check makes sure
    // that the bot really travelled meanwhile and did not just pick another point.
    RunUntil([&] { return *c.goalPoint != goal; }, 8);
    EXPECT_NE(*c.goalPoint, goal);
    EXPECT_GT(Vector3::Distance(Bot(1)->transform()->position(), start), 8);
}

TEST_F(BotSideTest, PatrolDrivesFromWaypointToWaypoint) {
    StateController& c = *Machine(1);
    Transform* first = &GameObject::Create("W0")->transform();
    Transform* second = &GameObject::Create("W1")->transform();
    // The waypoints are 50 units apart and 6 counts as near, so the bot cannot be near both at
    // once.
    first->SetPosition({20, 0, -30});
    second->SetPosition({20, 0, 20});
    c.SetupAI(true, {first, second});
    State patrol;
    patrol.actions.push_back(std::make_shared<PatrolAction>());
    c.currentState = &patrol;
    auto near = [&](Transform* w) {
        return Vector3::Distance(Bot(1)->transform()->position(), w->position()) < 6;
    };
    // RunUntil also ends when its time is up, so the check after each call decides. The third leg
    // returns to the first waypoint, which shows that the list is driven in a loop.
    RunUntil([&] { return near(first); }, 10);
    EXPECT_TRUE(near(first));
    RunUntil([&] { return near(second); }, 10);
    EXPECT_TRUE(near(second));
    RunUntil([&] { return near(first); }, 10);
    EXPECT_TRUE(near(first));
}

}  // namespace
}  // namespace BotTest
