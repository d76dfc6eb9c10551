// The robot sync makes no heap allocation per buffered report, per report it builds and sends, or per frame
// of following a remote robot. A program of its own: it replaces the global operator new to count the
// allocations.
#include "tests/battle/BattleFixture.h"
#include "tests/relay_net/CountingAllocator.h"

#include "battle/net/SyncControlServer.h"
#include "battle/robot/FieldOfView.h"

namespace BattleTest {
namespace {

class SyncControlServerAllocationTest : public BattleFixture {
protected:
    void TearDown() override {
        ClientThing::Online = false;
        ClientThing::IsServer = false;
    }
};

TEST_F(SyncControlServerAllocationTest, BufferingAndSendingReportsAllocateNothing) {
    StartBattle();
    ClientThing::Online = true;
    ClientThing::IsServer = true;
    ClientThing::LocalPlayerId = 0;
    RobotBehaviour* robot = Create(1, "BOT_1", 1);
    RunToMatchStart();
    auto* sync = robot->GetComponent<SyncControlServer>();
    ASSERT_NE(sync, nullptr);
    ClientThing* session = ClientThing::Instance();
    ASSERT_NE(session, nullptr);

    RobotTransform report{robot->GetPosition(), {1, 0, 0}, 10, 0, 0};
    // Warm: the match controller's lookup and the log sinks have what they need.
    match->SyncRobotTransform(1, report);

    uint64_t before = CountingAllocator::allocations;
    for (int i = 0; i < 200; ++i) {
        report.position.x += 0.1f;
        match->SyncRobotTransform(1, report);
    }
    EXPECT_EQ(CountingAllocator::allocations - before, 0u);
    EXPECT_EQ(sync->m_TimestampCount, SyncControlServer::kBufferSize);

    before = CountingAllocator::allocations;
    for (int i = 0; i < 200; ++i) session->ServerSendRobotTransform(sync->CreateReport(), sync->PlayerId);
    EXPECT_EQ(CountingAllocator::allocations - before, 0u);
}

// Reports the remote robot's owner would send, one a fixed step, moving along x.
class Owner : public Component {
public:
    GamePlayManager* match = nullptr;
    Vector3 position;

protected:
    void FixedUpdate() override {
        position.x += 0.2f;
        match->SyncRobotTransform(1, {position, {10, 0, 0}, 5, 20, 0});
    }
};

TEST_F(SyncControlServerAllocationTest, FollowingARemoteRobotAllocatesNothingPerFrame) {
    StartBattle();
    ClientThing::Online = true;
    ClientThing::IsServer = false;
    ClientThing::LocalPlayerId = 0;
    RobotBehaviour* robot = Create(1, "BOT_1", 1);
    match->SpawnRobot(1, true, 1);
    RunToMatchStart();
    auto* owner = GameObject::Create("Owner")->AddComponent<Owner>();
    owner->match = match;
    owner->position = robot->GetPosition();
    engine.RunFor(3);
    ASSERT_TRUE(robot->GetComponent<SyncControlServer>()->startSync);

    // The vision cone's periodic sphere query is the robot's own and gathers its results on the heap.
    if (FieldOfView* view = robot->fieldOfView()) view->gameObject()->SetActive(false);
    engine.RunFrames(10);
    const Vector3 before = robot->GetPosition();
    const uint64_t allocations = CountingAllocator::allocations;
    engine.RunFrames(120);  // whole frames: 100 reports buffered, 120 steps of following
    EXPECT_EQ(CountingAllocator::allocations - allocations, 0u);
    EXPECT_GT(robot->GetPosition().x, before.x + 10);
}

}  // namespace
}  // namespace BattleTest
