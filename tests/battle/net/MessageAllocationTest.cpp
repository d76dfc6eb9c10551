// The host's hot paths make no heap allocation: a client's Control received and handed to the match
// controller, and the host's movement and hit-point reports to every human. A program of its own: it
// replaces the global operator new to count the allocations.
#include "NetFixture.h"

// Heap allocations of this thread so far (CountedAllocations.cpp).
uint64_t CountedAllocations();

namespace NetTest {
namespace {

class MessageAllocationTest : public NetFixture {};

TEST_F(MessageAllocationTest, ReceivingAControlAndSendingTheReportsAllocateNothing) {
    Connect(0, Room3(), true);
    match->countTransformsOnly = true;
    const uint16_t sender = 1;
    const Bytes control = Relayed(ResponseCodes::RC_CS_MESSAGE, &sender,
                                  Encode(ControlMessage{1, {{3, 0, 4}, {1, 0, 0}, 90, 0, 80}}));
    const RobotTransform report{{5, 0, 5}, {0, 0, 1}, 10, 0, 20};
    Deliver(control);  // the first of a kind may set things up
    session->ServerSendRobotTransform(report, 2);
    session->ServerSendServerRobotInfo(2, 50);

    const uint64_t before = CountedAllocations();
    for (int i = 0; i < 100; ++i) {
        Deliver(control);
        session->ServerSendRobotTransform(report, 2);
        session->ServerSendServerRobotInfo(2, 50);
    }
    EXPECT_EQ(CountedAllocations() - before, 0u);
    EXPECT_EQ(match->transforms, 101);
    // The reports went out, to the two humans only.
    Traffic();
    session->ServerSendRobotTransform(report, 2);
    session->ServerSendServerRobotInfo(2, 50);
    const std::vector<Sent> sent = Traffic();
    ASSERT_EQ(sent.size(), 4u);
    for (const Sent& s : sent) EXPECT_NE(s.receiver, 2);
}

}  // namespace
}  // namespace NetTest
