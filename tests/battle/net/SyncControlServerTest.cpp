// The robot state sync on the real battle screen: which robots carry it, the buffer, following 0.12 s in
// the past, extrapolation and its limit, snapping on clients, rotation, the control modes, the reports
// each device sends, the host's verdicts, and the local player's online join.
#include "tests/battle/BattleFixture.h"

#include "battle/net/SyncControlServer.h"
#include "battle/player/PlayerController.h"
#include "battle/player/PlayerManager.h"
#include "battle/robot/EnemyControll.h"

#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/Rigidbody.h"

#include <cmath>
#include <limits>
#include <string>

namespace BattleTest {
namespace {

// Fixture for tests that play one device of an online match. The device's role lives in static
// members of ClientThing, so a test picks its role through StartOnline, makes robots with Robot,
// and feeds states straight into the match controller with Report instead of going through a
// network.
class SyncControlServerTest : public BattleFixture {
protected:
    // The role flags are static and outlive the fixture. Without this reset a later test that
    // expects an offline battle would start online, with the previous test's player id and team.
    void TearDown() override {
        ClientThing::Online = false;
        ClientThing::IsServer = false;
        ClientThing::isConnected = false;
        ClientThing::isHaveHost = false;
        ClientThing::LocalPlayerId = 0;
        ClientThing::LocalPlayerTeamId = 0;
    }

    // A battle in the given role; robots made after this carry their sync component. The local player is 0.
    void StartOnline(bool host) {
        // The battle is started before Online is set, so it loads in the same way as an offline
        // one. The flags must be in place before the first robot is created, because a robot made
        // while Online is false gets no sync component.
        StartBattle();
        ClientThing::Online = true;
        ClientThing::IsServer = host;
        ClientThing::LocalPlayerId = 0;
    }

    // A robot on spawn point `id`; a client spawns it as the host's message would.
    RobotBehaviour* Robot(int id, const std::string& robotId = "BOT_1") {
        // The last argument alternates with the id: robot 1 gets 1, robots 0 and 2 get 0. Robots 1
        // and 2, the shooter and target of the verdict test, therefore differ in it.
        RobotBehaviour* robot = Create(id, robotId, id % 2);
        if (!ClientThing::IsServer) match->SpawnRobot(id, true, id);
        return robot;
    }

    static SyncControlServer* SyncOf(RobotBehaviour* robot) {
        return robot->GetComponent<SyncControlServer>();
    }

    // Hands a state to the match controller as if it had just arrived. The defaults describe a
    // robot at rest facing yaw 0, so a caller that wants the heading left alone must pass the
    // robot's present yaw. The fifth value stays 0.
    void Report(int id, Vector3 position, Vector3 velocity = {}, float yaw = 0, float turnRate = 0) {
        match->SyncRobotTransform(id, {position, velocity, yaw, turnRate, 0});
    }

    // Advances in whole frames, so it stops on the first frame at or after `time` and can
    // overshoot by part of a frame. Tests that need the exact moment read the clock again
    // afterwards. A time already past runs no frame.
    void RunTo(double time) {
        while (Time::timeAsDouble() < time) engine.RunFrame();
    }

    // Drops the height, so that distances compare only movement over the ground.
    static Vector3 Flat(Vector3 v) { return {v.x, 0, v.z}; }
};

// Sends a remote owner's reports every fixed step: a robot moving from `start` at `velocity`.
class Owner : public Component {
public:
    GamePlayManager* match = nullptr;
    int id = 0;
    Vector3 start, velocity;
    float yaw = 0, turnRate = 0;  // at t0, degrees; degrees per second
    double t0 = 0;
    bool sending = true;

    // The position is computed from t0 each time instead of being summed up step by step, so it
    // gathers no rounding drift and can be asked for any moment, also between two reports. At 10
    // units a second it is 5 units from `start` after half a second.
    Vector3 At(double time) const { return start + velocity * static_cast<float>(time - t0); }

    // An owner of robot 1 of `match` that drives it from where it stands now at 10 units a second.
    static Owner* Of(GamePlayManager* match, RobotBehaviour* robot, float turnRate = 0) {
        auto* owner = GameObject::Create("Owner")->AddComponent<Owner>();
        owner->match = match;
        owner->id = 1;
        owner->start = robot->GetPosition();
        owner->velocity = {10, 0, 0};
        owner->turnRate = turnRate;
        // With t0 set to now, At(now) equals the robot's own position, so the first reports
        // continue from where it stands and cause no jump.
        owner->t0 = Time::timeAsDouble();
        return owner;
    }

protected:
    // Clearing `sending` silences the owner while leaving it in the scene, which is how a test
    // imitates reports that stop arriving.
    void FixedUpdate() override {
        if (!sending) return;
        const double now = Time::timeAsDouble();
        // The yaw follows the same clock as the position: a turn rate of 30 gives 30 degrees one
        // second after t0. The rate is sent along with it, so the receiver can go on turning the
        // robot after the last report.
        const float turned = yaw + turnRate * static_cast<float>(now - t0);
        match->SyncRobotTransform(id, {At(now), velocity, turned, turnRate, 0});
    }
};

// Robot 1 is created while Online is still false and must have neither the component nor an entry
// in the controller's table. The same battle then goes online, and only the robots created after
// that are registered.
TEST_F(SyncControlServerTest, OnlyRobotsOfAnOnlineBattleCarryItRegisteredUnderTheirId) {
    StartBattle();
    RobotBehaviour* offline = Create(1, "BOT_1", 1);
    EXPECT_EQ(SyncOf(offline), nullptr);
    EXPECT_TRUE(match->syncControlsServer.empty());

    ClientThing::Online = true;
    ClientThing::IsServer = true;
    for (const char* model : {"UNIT_0", "BOT_2"}) {
        // Id 1 already belongs to the offline robot, so the player model takes 0 and the bot model
        // takes 2.
        const int id = model[0] == 'U' ? 0 : 2;
        RobotBehaviour* robot = Create(id, model, 0);
        SyncControlServer* sync = SyncOf(robot);
        ASSERT_NE(sync, nullptr) << model;
        EXPECT_EQ(sync->PlayerId, id);
        EXPECT_EQ(match->syncControlsServer[id], static_cast<ISyncControlServer*>(sync));
    }
}

TEST_F(SyncControlServerTest, TheBufferKeepsTheNewestFortyAndSaysWhenTheirOrderIsBroken) {
    StartOnline(false);
    RobotBehaviour* robot = Robot(1);
    RunToMatchStart();
    SyncControlServer* sync = SyncOf(robot);
    const Vector3 start = robot->GetPosition();
    LogCapture log;
    // One report more than the buffer holds. A frame runs after each one so that every report gets
    // its own timestamp. Report i is offset by 0.01 * i, so after the loop index 0 holds 0.41 and
    // index 39 holds 0.02, which gives the difference of -0.39 checked below.
    for (int i = 1; i <= 41; ++i) {
        Report(1, start + Vector3(0.01f * static_cast<float>(i), 0, 0));
        EXPECT_EQ(sync->m_TimestampCount, std::min(i, 40));
        engine.RunFrame();
    }
    // Report 1 fell off: the oldest kept is report 2, the newest report 41.
    EXPECT_NEAR(sync->m_BufferedState[39].syncPosition.x - sync->m_BufferedState[0].syncPosition.x, -0.39f,
                1e-3f);
    // Index 0 is the newest state, and the timestamps must fall strictly from there. The search
    // for the render time relies on that order.
    for (int i = 0; i + 1 < 40; ++i)
        EXPECT_GT(sync->m_BufferedState[i].timestamp, sync->m_BufferedState[i + 1].timestamp);
    EXPECT_EQ(log.Count("State inconsistent"), 0);
    EXPECT_FLOAT_EQ(sync->lastSynchronizationTime, static_cast<float>(sync->m_BufferedState[0].timestamp));

    // An entry stamped later than the report after it breaks the order: one line for the one broken pair.
    sync->m_BufferedState[0].timestamp += 100;
    // The new report moves the altered entry from index 0 to index 1. Only the pair 0 and 1 is now
    // out of order, since the altered stamp is still later than the one at index 2, hence a single
    // log line.
    Report(1, robot->GetPosition());
    EXPECT_EQ(log.Count("State inconsistent"), 1);
}

// Each of the four reports spoils one value: a NaN position, an infinite velocity, a finite
// position of 1e9 that is out of range, and a NaN yaw. The buffer must stay empty and startSync
// false, so a dropped report does not even begin the following.
TEST_F(SyncControlServerTest, ReportsThatAreNotPositionsAreDroppedBeforeTheyReachTheRobot) {
    StartOnline(false);
    RobotBehaviour* robot = Robot(1);
    RunToMatchStart();
    SyncControlServer* sync = SyncOf(robot);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    LogCapture log;
    match->SyncRobotTransform(1, {{nan, 0, 0}, {}, 0, 0, 0});
    match->SyncRobotTransform(1, {{}, {0, 0, std::numeric_limits<float>::infinity()}, 0, 0, 0});
    match->SyncRobotTransform(1, {{1e9f, 0, 0}, {}, 0, 0, 0});
    match->SyncRobotTransform(1, {{}, {}, nan, 0, 0});
    EXPECT_EQ(sync->m_TimestampCount, 0);
    EXPECT_FALSE(sync->startSync);
    EXPECT_EQ(log.CountContaining("with a value out of range was dropped"), 4);
}

TEST_F(SyncControlServerTest, WithReportsEveryStepTheRobotIsShownBehindMovingTowardTheStateJustAfter) {
    StartOnline(false);
    RobotBehaviour* robot = Robot(1);
    RunToMatchStart();
    SyncControlServer* sync = SyncOf(robot);
    Owner* owner = Owner::Of(match, robot);
    // Lets the buffer fill and the robot reach its steady distance behind the owner. The lag
    // measured during the first moments would still be changing.
    engine.RunFor(2);

    // Both start at extremes that the first measured frame replaces.
    double minLag = 1e9, maxLag = 0;
    for (int frame = 0; frame < 60; ++frame) {
        const float before = robot->GetPosition().x;
        engine.RunFrame();
        const double now = Time::timeAsDouble();
        const float shown = robot->GetPosition().x;
        // The state just after the render time.
        const double renderTime = now - SyncControlServer::kInterpolationBackTime;
        // Walks from the newest entry to the first one at or before the render time; the entry
        // ahead of it is the goal. With stamps 2.00, 1.90 and 1.80 and a render time of 1.88 the
        // loop stops at index 2, so the goal is index 1, stamped 1.90. If the newest entry is
        // already old enough, it is the goal itself.
        int i = 0;
        while (i < sync->m_TimestampCount - 1 && sync->m_BufferedState[i].timestamp > renderTime) ++i;
        const float goal = sync->m_BufferedState[i > 0 ? i - 1 : 0].syncPosition.x;
        // Two limits for each frame: the robot must advance, and it must not reach the state it is
        // heading for. Together they rule out both standing still between reports and jumping onto
        // a reported position.
        EXPECT_GT(shown, before);
        EXPECT_LT(shown, goal);
        // Dividing the distance by the speed turns it into seconds: 1.5 units behind an owner that
        // moves at 10 is a lag of 0.15 s.
        const double lag = (owner->At(now).x - shown) / owner->velocity.x;
        minLag = std::min(minLag, lag);
        maxLag = std::max(maxLag, lag);
    }
    // Behind by the 0.12 s of the render time, plus what the follow speed loses on the way there.
    EXPECT_GT(minLag, SyncControlServer::kInterpolationBackTime);
    EXPECT_LT(maxLag, 0.3);
    EXPECT_LT(maxLag - minLag, 0.02);  // steady: no jumps between reports
    EXPECT_NEAR(Flat(robot->GetPosition()).z, Flat(owner->start).z, 1e-3f);
}

TEST_F(SyncControlServerTest, WhenReportsStopTheRobotGoesOnAlongTheNewestVelocityForHalfASecond) {
    StartOnline(false);
    RobotBehaviour* robot = Robot(1);
    RunToMatchStart();
    SyncControlServer* sync = SyncOf(robot);
    Owner* owner = Owner::Of(match, robot, 30);
    engine.RunFor(1);
    owner->sending = false;
    // A copy of the last state received before the silence. The expected positions below are all
    // worked out from it.
    const SyncControlServer::State newest = sync->m_BufferedState[0];

    // Rendering runs 0.12 s behind, so 0.2 s after the newest report the render time is 0.08 s
    // past it. No later state exists to move toward, and the robot is already being extrapolated.
    RunTo(newest.timestamp + 0.2);
    const float at02 = robot->GetPosition().x;
    RunTo(newest.timestamp + 0.3);
    // How far the render time has passed the newest report. At 0.3 s it is about 0.18 s, which at
    // 10 units a second puts the robot 1.8 units beyond the last reported position.
    const double late = Time::timeAsDouble() - SyncControlServer::kInterpolationBackTime - newest.timestamp;
    EXPECT_GT(robot->GetPosition().x, at02);
    EXPECT_NEAR(robot->GetPosition().x, newest.syncPosition.x + 10 * static_cast<float>(late), 1e-3f);

    // The prediction ends when the render time is 0.5 s past the newest report, which is 0.12 +
    // 0.5 = 0.62 s on the clock. The robot has then gone 10 * 0.5 = 5 units further; the tolerance
    // leaves room for the last frame before the limit.
    RunTo(newest.timestamp + 0.62);
    const Vector3 stopped = robot->GetPosition();
    EXPECT_NEAR(stopped.x, newest.syncPosition.x + 10 * 0.5f, 0.2f);
    // Its turning stops with it: the turn it was making is predicted for the same half second at most.
    engine.RunFor(0.5);
    const float yaw = robot->transform()->yaw();
    engine.RunFor(1);
    // The position was noted before both waits, so this covers a second and a half of standing
    // still. The yaw was noted after the first wait, which gives the turn time to finish.
    EXPECT_LT(Vector3::Distance(robot->GetPosition(), stopped), 1e-4f);
    EXPECT_NEAR(Mathf::DeltaAngle(robot->transform()->yaw(), yaw), 0, 0.5f);
}

// One report placed at a distance from the robot, and whether the robot must stand on it a single
// frame later.
struct ReachCase {
    const char* name;
    bool host;
    float distance;  // of the report from the robot, along x
    float speed;     // of the report
    bool snapped;
};

class ReachTest : public SyncControlServerTest, public ::testing::WithParamInterface<ReachCase> {};

TEST_P(ReachTest, AClientSnapsARobotBeyondReachAndFollowsOneWithinItOnItsAgent) {
    const ReachCase& c = GetParam();
    StartOnline(c.host);
    RobotBehaviour* robot = Robot(1);
    RunToMatchStart();
    const Vector3 start = robot->GetPosition();
    const Vector3 reported = start + Vector3(c.distance, 0, 0);
    // The speed points along z, across the offset, so a case can change the reported speed without
    // changing the distance along x.
    Report(1, reported, Vector3(0, 0, c.speed));
    // One frame is enough to tell the outcomes apart: a snap covers the whole distance at once,
    // while following covers some of it but less than half.
    engine.RunFrame();
    const float moved = Flat(robot->GetPosition() - start).magnitude();
    if (c.snapped) {
        EXPECT_LT(Vector3::Distance(Flat(robot->GetPosition()), Flat(reported)), 1e-3f);
    } else if (c.host && c.distance >= 40) {
        EXPECT_LT(moved, 1e-3f);  // the host never snaps and does not follow beyond reach
    } else {
        EXPECT_GT(moved, 0.01f);
        EXPECT_LT(moved, c.distance / 2);
    }
    auto* agent = robot->GetComponent<NavMeshAgent>();
    ASSERT_NE(agent, nullptr);
    // Snapping leaves the agent disabled and following keeps it enabled. This is checked for the
    // client cases only.
    if (!c.host) {
        EXPECT_EQ(agent->enabled(), !c.snapped);
    }
}

// The first two cases place the reach of a robot at rest between 30 and 50 units. The third
// repeats the 50 units with a speed of 10 and is followed, so the reach grows with the reported
// speed. The last repeats the first on the host, which stays where it is.
INSTANTIATE_TEST_SUITE_P(Reach, ReachTest,
                         ::testing::Values(ReachCase{"ClientFiftyAwayAtRest", false, 50, 0, true},
                                           ReachCase{"ClientThirtyAwayAtRest", false, 30, 0, false},
                                           ReachCase{"ClientFiftyAwayMovingTen", false, 50, 10, false},
                                           ReachCase{"HostFiftyAwayAtRest", true, 50, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TurnCase {
    float yaw;
    bool turns;
};

class TurnTest : public SyncControlServerTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnTest, AReportedYawTurnsTheRobotOnlyBeyondOneDegree) {
    StartOnline(false);
    RobotBehaviour* robot = Robot(1);
    RunToMatchStart();
    const float startYaw = robot->transform()->yaw();
    // The robot's own position is reported at zero velocity, so the yaw offset is the only thing
    // it could react to.
    Report(1, robot->GetPosition(), {}, startYaw + GetParam().yaw);
    engine.RunFor(0.5);
    // DeltaAngle gives the shortest signed difference, so a turn across 360 is measured correctly:
    // from 350 to 20 counts as 30, not -330.
    const float turned = Mathf::DeltaAngle(startYaw, robot->transform()->yaw());
    if (GetParam().turns)
        EXPECT_NEAR(turned, GetParam().yaw, 1);
    else
        EXPECT_NEAR(turned, 0, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Yaws, TurnTest, ::testing::Values(TurnCase{0.5f, false}, TurnCase{30, true}),
                         [](const auto& info) { return info.param.turns ? "Thirty" : "HalfADegree"; });

class OwnRobotTest : public SyncControlServerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OwnRobotTest, TheLocalPlayersRobotIsNeverFollowed) {
    StartOnline(GetParam());
    RobotBehaviour* own = Robot(0, "UNIT_0");
    RunToMatchStart();
    const Vector3 start = own->GetPosition();
    // The report differs from the robot in position, velocity and yaw, so following any one of
    // them would show up. It is still accepted, as startSync turns true, but the robot belongs to
    // the local player, id 0, and must not move or turn.
    Report(0, start + Vector3(10, 0, 0), {5, 0, 0}, 90);
    engine.RunFor(1);
    EXPECT_TRUE(SyncOf(own)->startSync);
    EXPECT_LT(Vector3::Distance(own->GetPosition(), start), 1e-3f);
    EXPECT_NEAR(Mathf::DeltaAngle(own->transform()->yaw(), 0), 0, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Roles, OwnRobotTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Host" : "Client"; });

TEST_F(SyncControlServerTest, OnAClientAChangeOfControlHoldsTheRobotUntilItsNextReport) {
    StartOnline(false);
    RobotBehaviour* robot = Robot(1);
    RunToMatchStart();
    SyncControlServer* sync = SyncOf(robot);
    // Reported in place but with a velocity, so the robot is being moved by extrapolation when the
    // control changes. One at rest would stand still with or without the hold.
    Report(1, robot->GetPosition(), {10, 0, 0});
    engine.RunFor(0.2);
    ASSERT_TRUE(sync->startSync);

    LogCapture log;
    match->ChangRobotControl(1, false);
    EXPECT_FALSE(sync->startSync);
    EXPECT_EQ(log.Count("Sync control mode"), 1);
    const Vector3 held = robot->GetPosition();
    engine.RunFor(0.2);
    EXPECT_LT(Vector3::Distance(robot->GetPosition(), held), 1e-4f);

    // The next report starts the following again within the call itself, before any frame runs. It
    // lies 5 units ahead at rest, so the progress can only come from following it.
    Report(1, held + Vector3(5, 0, 0));
    EXPECT_TRUE(sync->startSync);
    engine.RunFor(0.2);
    EXPECT_GT(robot->GetPosition().x, held.x + 0.5f);
}

TEST_F(SyncControlServerTest, TheHostRunsItsBotsAndEveryHostChangeReassignsWhoDrives) {
    StartOnline(true);
    auto* bot = static_cast<EnemyControll*>(Robot(1));
    auto* human = static_cast<EnemyControll*>(Robot(2, "BOT_2"));
    RunToMatchStart();
    // Until told otherwise a robot is some human's, driven by its messages.
    EXPECT_TRUE(bot->isServerSync);
    EXPECT_TRUE(human->isServerSync);

    // Passing true hands the robot to the host's bot logic. isServerSync then turns false, and the
    // body is fully frozen with its spin cleared.
    match->ChangRobotControl(1, true);
    EXPECT_FALSE(bot->isServerSync);
    EXPECT_EQ(bot->GetComponent<Rigidbody>()->constraints(), RigidbodyConstraints::FreezeAll);
    EXPECT_EQ(bot->GetComponent<Rigidbody>()->angularVelocity(), Vector3::zero());

    // This device stops hosting: its former bots now follow the new host's reports.
    Report(1, bot->GetPosition());
    ClientThing::IsServer = false;
    LogCapture log;
    // The role flag is changed before the event is raised, so that the handlers already see the
    // new role. Each of the two robots logs its mode once.
    EventManager::TriggerEvent(EventManagerDataBase::HostChange);
    EXPECT_EQ(log.Count("Sync control mode"), 2);
    EXPECT_TRUE(bot->isServerSync);
    EXPECT_FALSE(SyncOf(bot)->startSync);

    // And back: the bot comes under this device's bot logic again, the human's robot stays synced.
    ClientThing::IsServer = true;
    EventManager::TriggerEvent(EventManagerDataBase::HostChange);
    // Both robots followed messages while this device was a client, yet only robot 1 returns to
    // bot logic. Which robots are bots is therefore remembered across host changes and not read
    // off isServerSync.
    EXPECT_FALSE(bot->isServerSync);
    EXPECT_TRUE(human->isServerSync);
}

TEST_F(SyncControlServerTest, ARobotLeftToTheHostsBotLogicNoLongerFollowsTheReportsItHad) {
    StartOnline(true);
    RobotBehaviour* human = Robot(2, "BOT_2");
    RunToMatchStart();
    const Vector3 start = human->GetPosition();
    // Carries a velocity and a turn rate besides the offset, so anything left of the following
    // would keep both moving and turning the robot after the handover.
    Report(2, start + Vector3(5, 0, 0), {10, 0, 0}, 90, 30);
    engine.RunFrames(3);
    ASSERT_GT(human->GetPosition().x, start.x);

    // Its owner left: the host's bot logic drives it from here on.
    match->ChangRobotControl(2, true);
    const Vector3 left = human->GetPosition();
    const float yaw = human->transform()->yaw();
    engine.RunFor(1);
    EXPECT_LT(Vector3::Distance(human->GetPosition(), left), 1e-4f);
    EXPECT_NEAR(Mathf::DeltaAngle(human->transform()->yaw(), yaw), 0, 1e-3f);
}

TEST_F(SyncControlServerTest, EachRobotReportsWhatTheTableOfDevicesSays) {
    StartOnline(true);
    RobotBehaviour* own = Robot(0, "UNIT_0");
    RobotBehaviour* bot = Robot(1);
    RobotBehaviour* human = Robot(2, "BOT_2");
    RunToMatchStart();
    // Gives the test one robot for each source of a report: the local player's own, a bot run by
    // this host, and another human's.
    match->ChangRobotControl(1, true);
    engine.RunFrame();

    const RobotTransform mine = SyncOf(own)->CreateReport();
    EXPECT_EQ(mine.position, own->GetPosition());
    EXPECT_FLOAT_EQ(mine.bodyRotationY, own->transform()->yaw());
    EXPECT_FLOAT_EQ(mine.headRotateY, own->SyncAimRotationY);

    // A bot on the host: its heading at its agent's speed, whatever the agent does this instant.
    const RobotTransform bots = SyncOf(bot)->CreateReport();
    EXPECT_LT(Vector3::Distance(bots.velocity, bot->transform()->forward() * bot->MoveSpeed), 1e-4f);
    // Guards the check above: at a speed of zero it would hold for any heading.
    EXPECT_GT(bot->MoveSpeed, 0);

    // Another human's robot: zeros until its owner reports, then the owner's newest state.
    RobotTransform relayed = SyncOf(human)->CreateReport();
    EXPECT_EQ(relayed.position, Vector3::zero());
    EXPECT_EQ(relayed.bodyRotationY, 0);
    Report(2, {3, 0, 4}, {1, 0, 0}, 45, 7);
    relayed = SyncOf(human)->CreateReport();
    EXPECT_EQ(relayed.position, Vector3(3, 0, 4));
    EXPECT_FLOAT_EQ(relayed.bodyRotationY, 45);
    EXPECT_FLOAT_EQ(relayed.bodyRotationVelocity, 7);
    // The relayed report is a mixture. Position, yaw and turn rate come from the buffered state,
    // while the velocity is read from the body and the head angle from the robot here, not from
    // what was reported.
    EXPECT_EQ(relayed.velocity, human->GetComponent<Rigidbody>()->velocity());
    EXPECT_FLOAT_EQ(relayed.headRotateY, human->SyncAimRotationY);
}

TEST_F(SyncControlServerTest, TheHostsVerdictsAreAppliedAsReplays) {
    StartOnline(false);
    RobotBehaviour* own = Robot(0, "UNIT_0");
    RobotBehaviour* shooter = Robot(1);
    RobotBehaviour* target = Robot(2, "BOT_2");
    RunPastProtection();
    SyncControlServer* sync = SyncOf(shooter);

    // A replayed shot turns the head toward the target and leaves the shot waiting.
    sync->SyncShot(target);
    const Vector3 toTarget = target->GetPosition() - shooter->robotHead->position();
    EXPECT_NEAR(Mathf::DeltaAngle(shooter->robotHead->yaw(), Quaternion::LookRotation(toTarget).yaw()), 0,
                1e-2f);
    EXPECT_TRUE(shooter->shotWaiting);

    // The target of the shot is cleared first and the rocket is given none, so the 90 degrees can
    // only come from the argument.
    shooter->ResetTarget();
    sync->SyncRocket(90, nullptr);
    EXPECT_FLOAT_EQ(shooter->SyncAimRotationY, 90);

    sync->SyncAcceleration();
    EXPECT_TRUE(shooter->IsAcceleration);
    // The same verdict has no effect on the local player's own robot.
    SyncOf(own)->SyncAcceleration();
    EXPECT_FALSE(own->IsAcceleration);

    // This sets the hit points to the given value, whereas SyncGetDamage below subtracts its
    // amount from what is left.
    sync->SyncRobotInfo(55);
    EXPECT_FLOAT_EQ(shooter->CurrentHp, 55);
    const float hp = target->CurrentHp;
    SyncOf(target)->SyncGetDamage(10, shooter);
    EXPECT_FLOAT_EQ(target->CurrentHp, hp - 10);
}

// Adds a player manager and a record of the local player id event. The event is static, so the
// handler, which captures this fixture, has to be removed before the fixture is destroyed.
class OnlineJoinTest : public SyncControlServerTest {
protected:
    PlayerManager* MakePlayers() {
        GameObject* carrier = GameObject::Create("PlayerManager");
        auto* players = carrier->AddComponent<PlayerManager>();
        players->playerController =
            GameObject::Create("PlayerController", &carrier->transform())->AddComponent<PlayerController>();
        engine.RunFrame();
        PlayerManager::LocalPlayerIdEvent += Delegate<void(int)>(this, [this](int id) { raised = id; });
        return players;
    }
    void TearDown() override {
        PlayerManager::LocalPlayerIdEvent.Clear();
        SyncControlServerTest::TearDown();
    }
    // -1 means the event has not been raised; no player in these tests has that id.
    int raised = -1;
};

TEST_F(OnlineJoinTest, TheHostCreatesItsRobotInItsTeamOnceTheRoomHasAHost) {
    StartOnline(true);
    ClientThing::LocalPlayerId = 3;
    ClientThing::LocalPlayerTeamId = 1;
    PlayerManager* players = MakePlayers();
    LogCapture log;
    // No host is known yet, so the request has to wait. Five frames pass without a robot or an
    // event, which shows that the wait depends on the flag and not on time.
    players->CreatePlayer(true);
    engine.RunFrames(5);
    EXPECT_EQ(match->GetPlayerRobot(), nullptr);
    EXPECT_EQ(raised, -1);

    ClientThing::isHaveHost = true;
    engine.RunFrame();
    EXPECT_EQ(log.Count("Is have host - True"), 1);
    RobotBehaviour* local = match->GetPlayerRobot();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->playerId, 3);
    EXPECT_EQ(local->TeamId, 1);
    EXPECT_EQ(raised, 3);
    EXPECT_TRUE(log.Has("Set player"));
    EXPECT_TRUE(players->playerController->enabled());
    EXPECT_NE(SyncOf(local), nullptr);
}

TEST_F(OnlineJoinTest, AClientAsksTheHostAFrameLaterAndCreatesNothingItself) {
    StartOnline(false);
    ClientThing::LocalPlayerId = 2;
    PlayerManager* players = MakePlayers();
    ClientThing::isHaveHost = true;
    LogCapture log;
    // The host is already known, so its log line appears within the call, while the event follows
    // on the next frame. The client raises the event but makes no robot, since that is left to the
    // host.
    players->CreatePlayer(true);
    EXPECT_EQ(log.Count("Is have host - True"), 1);
    EXPECT_EQ(raised, -1);
    engine.RunFrame();
    EXPECT_EQ(raised, 2);
    engine.RunFrames(5);
    EXPECT_TRUE(match->AllRobots.empty());
    EXPECT_FALSE(log.Has("Set player"));
}

}  // namespace
}  // namespace BattleTest
