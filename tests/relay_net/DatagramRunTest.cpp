// The relay's and the client's receive path under runs of equal datagrams, the host's fan-out sent as one
// segmented send: the reader takes a run in one read where the kernel allows it and must still see each
// datagram on its own, whole, in order, from its sender, and a poll must not wait for datagrams the
// socket already holds.
#include "platform/net/Address.h"
#include "platform/net/Poll.h"
#include "platform/net/UdpSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

bool ReadableNow(const UdpSocket& socket) {
    PollEntry e{socket.handle()};
    return PollSockets(std::span<PollEntry>(&e, 1), 0) > 0 && e.readable;
}

class DatagramRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        NetAddress any;
        ASSERT_TRUE(NetAddress::Resolve("127.0.0.1", 0, AddressFamily::IPv4, any, error)) << error;
        ASSERT_TRUE(receiver.Open(AddressFamily::IPv4, error) && receiver.Bind(any, error)) << error;
        receiver.SetBufferSizes(1 << 20);
        // The host's socket: IPv6, connected to the relay's IPv4-mapped address.
        NetAddress to;
        ASSERT_TRUE(NetAddress::Resolve("127.0.0.1", receiver.LocalPort(), AddressFamily::IPv6, to, error));
        ASSERT_TRUE(sender.Open(AddressFamily::IPv6, error) && sender.Connect(to, error)) << error;
    }

    // `count` datagrams of `size` bytes, each starting with its number, handed over in one batch.
    void SendRun(size_t count, size_t size) {
        std::vector<std::span<const uint8_t>> batch;
        for (size_t i = 0; i < count; ++i) {
            Bytes b(size, static_cast<uint8_t>(0xA0 + i % 16));
            b[0] = static_cast<uint8_t>(sent.size());
            sent.push_back(b);
        }
        for (size_t i = sent.size() - count; i < sent.size(); ++i) batch.emplace_back(sent[i]);
        ASSERT_EQ(sender.SendBatch(batch).sent, count);
    }

    UdpSocket receiver, sender;
    std::vector<Bytes> sent;
};

TEST_F(DatagramRunTest, EachDatagramOfARunArrivesOnItsOwnInOrderFromItsSender) {
    // Single ones, then runs as the host sends them (GameInfo, ServerRobotInfo, Control sizes): the last
    // run is held by the socket with nothing left in the kernel's queue.
    SendRun(1, 13);
    SendRun(1, 52);
    SendRun(16, 40);
    SendRun(48, 28);
    SendRun(64, 52);
    uint8_t buffer[256];
    for (size_t i = 0; i < sent.size(); ++i) {
        // Delivery on loopback is done when the send returns: what is left is readable at once.
        ASSERT_TRUE(ReadableNow(receiver)) << "datagram " << i;
        NetAddress from;
        const NetIo io = receiver.Receive(buffer, sizeof(buffer), &from);
        ASSERT_EQ(io.status, NetStatus::Ok) << "datagram " << i;
        ASSERT_EQ(Bytes(buffer, buffer + io.bytes), sent[i]) << "datagram " << i;
        EXPECT_EQ(from.port(), sender.LocalPort());
    }
    EXPECT_FALSE(ReadableNow(receiver));
    EXPECT_EQ(receiver.Receive(buffer, sizeof(buffer)).status, NetStatus::WouldBlock);
}

TEST_F(DatagramRunTest, ADatagramCutToASmallBufferLeavesTheNextOneWhole) {
    SendRun(8, 52);
    uint8_t buffer[64];
    for (size_t i = 0; i < sent.size(); ++i) {
        const size_t capacity = i % 2 == 0 ? 10 : sizeof(buffer);
        const NetIo io = receiver.Receive(buffer, capacity);
        ASSERT_EQ(io.status, NetStatus::Ok) << "datagram " << i;
        const Bytes expected(sent[i].begin(), sent[i].begin() + std::min(capacity, sent[i].size()));
        EXPECT_EQ(Bytes(buffer, buffer + io.bytes), expected) << "datagram " << i;
    }
    EXPECT_EQ(receiver.Receive(buffer, sizeof(buffer)).status, NetStatus::WouldBlock);
}

TEST_F(DatagramRunTest, DatagramsLargerThanARunsRoomArriveWholeOrCutAsTheBufferSays) {
    // One far larger than any run's datagram, then a run behind it.
    SendRun(1, 20000);
    SendRun(4, 52);
    SendRun(1, 20000);
    std::vector<uint8_t> buffer(32768);
    const std::vector<size_t> capacities = {buffer.size(), 64, 64, 64, 64, 12000};
    for (size_t i = 0; i < sent.size(); ++i) {
        const NetIo io = receiver.Receive(buffer.data(), capacities[i]);
        ASSERT_EQ(io.status, NetStatus::Ok) << "datagram " << i;
        const Bytes expected(sent[i].begin(), sent[i].begin() + std::min(capacities[i], sent[i].size()));
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + io.bytes), expected) << "datagram " << i;
    }
    EXPECT_EQ(receiver.Receive(buffer.data(), buffer.size()).status, NetStatus::WouldBlock);
}

TEST_F(DatagramRunTest, WhatASocketHeldGoesWithItWhenMovedAndEndsWhenItCloses) {
    SendRun(32, 52);
    uint8_t buffer[64];
    ASSERT_EQ(receiver.Receive(buffer, sizeof(buffer)).bytes, 52u);
    UdpSocket moved = std::move(receiver);
    for (size_t i = 1; i < 4; ++i) {
        ASSERT_TRUE(ReadableNow(moved)) << "datagram " << i;
        const NetIo io = moved.Receive(buffer, sizeof(buffer));
        ASSERT_EQ(io.status, NetStatus::Ok);
        EXPECT_EQ(Bytes(buffer, buffer + io.bytes), sent[i]);
    }
    // Closed with most of the run unread: nothing of it is reported for a socket that gets the number.
    const int handle = moved.handle();
    moved.Close();
    std::string error;
    UdpSocket next;
    ASSERT_TRUE(next.Open(AddressFamily::IPv4, error)) << error;
    if (next.handle() == handle) {
        EXPECT_FALSE(ReadableNow(next));
    }
    EXPECT_EQ(next.Receive(buffer, sizeof(buffer)).status, NetStatus::WouldBlock);
}

}  // namespace
