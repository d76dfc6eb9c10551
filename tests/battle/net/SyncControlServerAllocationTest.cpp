// The robot sync makes no heap allocation per buffered report or per report it builds and sends. A program
// of its own: it replaces the global operator new to count the allocations.
#include "tests/battle/BattleFixture.h"
#include "tests/relay_net/CountingAllocator.h"

#include "battle/net/SyncControlServer.h"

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

}  // namespace
}  // namespace BattleTest
