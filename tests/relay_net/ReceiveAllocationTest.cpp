// The client's receive path makes no heap allocation per message, for datagrams and stream frames.
// A program of its own: it replaces the global operator new to count the allocations.
#include "CountingAllocator.h"
#include "ScriptedRelay.h"
#include "relay_net/MyRelay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <new>

namespace {

class ReceiveAllocationTest : public ::testing::Test {
protected:
    // Connects as a non-host member of a room of two, so host traffic reaches onMessage.
    void SetUp() override {
        relay.LogStuff = false;
        relay.onMessage = [this](MyRelay& r, const Player*) {
            sum += r.ReadByte() + r.ReadInt() + r.ReadVec3().x + r.ReadFloat();
            ++received;
        };
        relay.connect("127.0.0.1", peer.port(), 5);
        ASSERT_TRUE(peer.AcceptStream());
        relay.update();
        ASSERT_TRUE(peer.NextDatagram());
        peer.SendDatagram(Rc(ResponseCodes::RC_CONNECT_RESPONSE, [](WireWriter& w) {
            w.WriteInt(0);
            w.WriteInt(4000);
        }));
        ASSERT_TRUE(PumpUntil([&] { return peer.NextFrame(5).has_value(); }));  // the confirmation
        peer.SendStream(Frame(Rc(ResponseCodes::RC_CONNECT_CONFIRMED, [](WireWriter& w) {
            w.WriteByte(0);
            w.WriteShort(1);
            w.WriteInt(6);
            w.WriteShort(2);
            for (uint8_t id = 0; id < 2; ++id) {
                w.WriteByte(1);
                w.WriteByte(id == 0 ? Player::Host : 0);
                w.WriteByte(id);
                w.WriteString("member", 48);
            }
        })));
        ASSERT_TRUE(PumpUntil([&] { return relay.connected(); }));
    }

    bool PumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            relay.update();
            if (done()) return true;
        }
        return false;
    }

    // Sends a batch of host messages by datagram and by stream, then counts the allocations made
    // while the client receives them all.
    uint64_t AllocationsReceivingBatch() {
        constexpr int kBatch = 32;
        const Bytes datagram = Rc(ResponseCodes::RC_SC_MESSAGE, [](WireWriter& w) {
            w.WriteByte(4);
            w.WriteInt(7);
            for (int i = 0; i < 4; ++i) w.WriteFloat(1.5f);
        });
        const Bytes frame = Frame(Rc(ResponseCodes::RC_SC_MESSAGE_STABLE, [](WireWriter& w) {
            w.WriteByte(4);
            w.WriteInt(8);
            for (int i = 0; i < 4; ++i) w.WriteFloat(2.5f);
        }));
        for (int i = 0; i < kBatch; ++i) {
            peer.SendDatagram(datagram);
            peer.SendStream(frame);
        }
        const uint64_t expected = received + 2 * kBatch;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        const uint64_t before = CountingAllocator::allocations;
        while (received < expected && std::chrono::steady_clock::now() < deadline) relay.update();
        const uint64_t made = CountingAllocator::allocations - before;
        EXPECT_EQ(received, expected);
        return made;
    }

    ManualRelayClock clock{10000};
    ScriptedRelay peer;
    MyRelay relay{&clock};
    uint64_t received = 0;
    float sum = 0;
};

TEST_F(ReceiveAllocationTest, ReceivingDatagramsAndStreamFramesAllocatesNothingOnceWarm) {
    AllocationsReceivingBatch();
    EXPECT_EQ(AllocationsReceivingBatch(), 0u);
    EXPECT_EQ(AllocationsReceivingBatch(), 0u);
    EXPECT_GT(sum, 0);
}

}  // namespace
