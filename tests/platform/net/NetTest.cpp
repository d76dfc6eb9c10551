/*
 * Exercises addresses, UDP sockets and TCP streams with real sockets on the local machine. Reads
 * and receives are expected to report WouldBlock instead of waiting, so a test polls with
 * WaitReadable before it expects data. Peers find each other by binding or listening on port 0 and
 * asking LocalPort which port the system gave. No state is shared between tests: each opens its
 * own sockets and takes failure texts through its own error string.
 */
#include "platform/net/Address.h"
#include "platform/net/Poll.h"
#include "platform/net/TcpSocket.h"
#include "platform/net/UdpSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

// EXPECT is used here because gtest's ASSERT macros need a function returning void. A failed
// lookup is therefore recorded, and the test goes on with whatever address the call left behind.
NetAddress Resolve(const std::string& host, int port, AddressFamily family = AddressFamily::IPv4) {
    NetAddress a;
    std::string error;
    EXPECT_TRUE(NetAddress::Resolve(host, port, family, a, error)) << error;
    return a;
}

// Polls a single handle. A timeout gives false, and so does a poll result that does not mark this
// entry readable.
bool WaitReadable(int handle, int timeoutMs = 2000) {
    PollEntry e{handle};
    return PollSockets(std::span<PollEntry>(&e, 1), timeoutMs) > 0 && e.readable;
}

TEST(NetAddressTest, ResolvesNumericAddressesInBothFamilies) {
    NetAddress v4 = Resolve("127.0.0.1", 25357);
    EXPECT_EQ(v4.ToString(), "127.0.0.1:25357");
    EXPECT_TRUE(v4.IsLoopback());

    // Asking for IPv6 with a dotted IPv4 text gives the mapped form ::ffff:127.0.0.1. It still
    // counts as loopback, but it is a different address from v4, which differs in both family and
    // port.
    NetAddress mapped = Resolve("127.0.0.1", 80, AddressFamily::IPv6);
    EXPECT_EQ(mapped.ToString(), "[::ffff:127.0.0.1]:80");
    EXPECT_TRUE(mapped.IsLoopback());
    EXPECT_FALSE(mapped == v4);
    EXPECT_EQ(Resolve("127.0.0.1", 80, AddressFamily::IPv6), mapped);
    // Two addresses resolved separately from the same text must compare equal and hash alike,
    // otherwise a hash table keyed by address would miss its entries.
    EXPECT_EQ(Resolve("127.0.0.1", 80, AddressFamily::IPv6).Hash(), mapped.Hash());

    NetAddress v6 = Resolve("::1", 7, AddressFamily::IPv6);
    EXPECT_EQ(v6.ToString(), "[::1]:7");
    EXPECT_FALSE(Resolve("10.1.2.3", 7).IsLoopback());
}

TEST(NetAddressTest, RefusesWhatCannotBeAnAddress) {
    NetAddress a;
    std::string error;
    EXPECT_FALSE(NetAddress::Resolve("", 1, AddressFamily::IPv6, a, error));
    EXPECT_EQ(error, "the address is empty");
    // The family is binding: an IPv6 literal is refused when IPv4 is asked for, and the message
    // quotes the text that was given.
    EXPECT_FALSE(NetAddress::Resolve("::1", 1, AddressFamily::IPv4, a, error));
    EXPECT_NE(error.find("'::1'"), std::string::npos);
    // Ports end at 65535, so 70000 has to be refused rather than cut down to 16 bits, which would
    // give 4464.
    EXPECT_FALSE(NetAddress::Resolve("127.0.0.1", 70000, AddressFamily::IPv4, a, error));
    EXPECT_FALSE(a.valid());
}

TEST(NetUdpSocketTest, DualStackSocketTalksToAnIpv4PeerAndNeverWaits) {
    std::string error;
    UdpSocket server;
    ASSERT_TRUE(server.Open(AddressFamily::IPv4, error)) << error;
    // Port 0 lets the system choose a free port, so tests do not collide with each other or with
    // other programs. The number exists only after the bind.
    ASSERT_TRUE(server.Bind(Resolve("127.0.0.1", 0), error)) << error;
    const int port = server.LocalPort();
    ASSERT_GT(port, 0);

    UdpSocket client;
    // The client socket is IPv6 while the server is plain IPv4. They can talk because the client
    // connects to the mapped form of the server's address.
    ASSERT_TRUE(client.Open(AddressFamily::IPv6, error)) << error;
    ASSERT_TRUE(client.Connect(Resolve("127.0.0.1", port, AddressFamily::IPv6), error)) << error;

    uint8_t buffer[64];
    // Nothing has been sent to the client yet, so an empty queue must come back at once as
    // WouldBlock.
    EXPECT_EQ(client.Receive(buffer, sizeof(buffer)).status, NetStatus::WouldBlock);
    ASSERT_EQ(client.Send("hello", 5).status, NetStatus::Ok);

    ASSERT_TRUE(WaitReadable(server.handle()));
    NetAddress from;
    NetIo io = server.Receive(buffer, sizeof(buffer), &from);
    ASSERT_EQ(io.status, NetStatus::Ok);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), io.bytes), "hello");
    // The client was never bound by hand; the system chose its port. The server must see that same
    // port as the source, since the reply below is addressed to it.
    EXPECT_EQ(from.port(), client.LocalPort());

    ASSERT_EQ(server.SendTo(from, "back", 4).status, NetStatus::Ok);
    ASSERT_TRUE(WaitReadable(client.handle()));
    io = client.Receive(buffer, sizeof(buffer));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), io.bytes), "back");
    // The only datagram sent to the server was taken above, so its queue is empty again.
    EXPECT_EQ(server.Receive(buffer, sizeof(buffer)).status, NetStatus::WouldBlock);
}

TEST(NetUdpSocketTest, ConnectedSocketIgnoresOtherSenders) {
    std::string error;
    UdpSocket a, b, stranger;
    for (UdpSocket* s : {&a, &b, &stranger}) {
        ASSERT_TRUE(s->Open(AddressFamily::IPv4, error));
        ASSERT_TRUE(s->Bind(Resolve("127.0.0.1", 0), error));
    }
    // Connecting comes before either send, because a datagram that was queued before the connect
    // could still be delivered.
    ASSERT_TRUE(a.Connect(Resolve("127.0.0.1", b.LocalPort()), error));
    // The stranger sends first on purpose: if its datagram were let through, it would be at the
    // head of the queue and the byte read would be 'x' instead of 'y'.
    stranger.SendTo(Resolve("127.0.0.1", a.LocalPort()), "x", 1);
    b.SendTo(Resolve("127.0.0.1", a.LocalPort()), "y", 1);
    ASSERT_TRUE(WaitReadable(a.handle()));
    uint8_t c = 0;
    ASSERT_EQ(a.Receive(&c, 1).status, NetStatus::Ok);
    EXPECT_EQ(c, 'y');
    // Shows that the stranger's byte was dropped, not merely delivered after the one from b.
    EXPECT_EQ(a.Receive(&c, 1).status, NetStatus::WouldBlock);
}

TEST(NetUdpSocketTest, ABatchArrivesInOrderEachBufferItsOwnDatagramAcrossSeveralCalls) {
    std::string error;
    UdpSocket receiver, sender;
    ASSERT_TRUE(receiver.Open(AddressFamily::IPv4, error) && receiver.Bind(Resolve("127.0.0.1", 0), error));
    // Asks for 1 MiB because nothing is read until the whole batch has been sent, and UDP drops
    // datagrams that do not fit in the receive buffer.
    receiver.SetBufferSizes(1 << 20);
    ASSERT_TRUE(sender.Open(AddressFamily::IPv6, error)) << error;
    ASSERT_TRUE(sender.Connect(Resolve("127.0.0.1", receiver.LocalPort(), AddressFamily::IPv6), error));

    // More datagrams than one call carries, each naming its place in the batch, in runs of one size
    // (which the kernel may be handed as one, to cut) and of sizes that change from one to the next.
    const size_t count = 2 * UdpSocket::kBatchPerCall + 22;
    std::vector<std::vector<uint8_t>> payloads;
    std::vector<std::span<const uint8_t>> batch;
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        // The first half has runs of nine equal sizes: i = 0 to 8 gives 2 bytes, 9 to 17 gives 3,
        // up to 6 and then 2 again. In the second half the size changes at each step, from 2 to 8.
        // It is never below 2, which leaves room for the index.
        const size_t size = i < count / 2 ? 2 + (i / 9) % 5 : 2 + i % 7;
        payloads.emplace_back(size, static_cast<uint8_t>(i % 7));
        // The first two bytes hold the index, low byte first: an index of 300 would be stored as
        // 44 and 1. This makes a swapped or repeated datagram visible even among payloads of equal
        // size.
        payloads.back()[0] = static_cast<uint8_t>(i);
        payloads.back()[1] = static_cast<uint8_t>(i >> 8);
        total += payloads.back().size();
    }
    // The spans only borrow the bytes, so payloads has to stay alive and unchanged until SendBatch
    // returns.
    for (const auto& p : payloads) batch.emplace_back(p);
    const NetBatch result = sender.SendBatch(batch);
    // The batch needs several calls, so the result must be the sum over all of them, and failure
    // stays Ok when nothing failed.
    EXPECT_EQ(result.sent, count);
    EXPECT_EQ(result.bytes, total);
    EXPECT_EQ(result.failed, 0u);
    EXPECT_EQ(result.failure.status, NetStatus::Ok);

    uint8_t buffer[64];
    for (size_t i = 0; i < count; ++i) {
        ASSERT_TRUE(WaitReadable(receiver.handle())) << "datagram " << i;
        const NetIo io = receiver.Receive(buffer, sizeof(buffer));
        ASSERT_EQ(io.status, NetStatus::Ok);
        // Comparing length and content together also catches datagrams that were joined or cut at
        // the wrong place.
        ASSERT_EQ(std::vector<uint8_t>(buffer, buffer + io.bytes), payloads[i]) << "datagram " << i;
    }
    EXPECT_EQ(receiver.Receive(buffer, sizeof(buffer)).status, NetStatus::WouldBlock);
    // An empty batch is allowed and sends nothing.
    EXPECT_EQ(sender.SendBatch({}).sent, 0u);
}

TEST(NetTcpStreamTest, StreamCarriesBytesBothWaysAndReportsTheClose) {
    std::string error;
    TcpListener listener;
    // The listener is on the IPv6 wildcard address, yet the client reaches it through the mapped
    // IPv4 loopback address, so one listener serves both families.
    ASSERT_TRUE(listener.Listen(Resolve("::", 0, AddressFamily::IPv6), error)) << error;
    TcpStream client;
    ASSERT_TRUE(client.Connect(Resolve("127.0.0.1", listener.LocalPort(), AddressFamily::IPv6),
                               AddressFamily::IPv6, 2000, error))
        << error;
    ASSERT_TRUE(WaitReadable(listener.handle()));
    TcpStream server;
    NetAddress peer;
    ASSERT_TRUE(listener.Accept(server, &peer));
    EXPECT_TRUE(peer.IsLoopback());

    uint8_t buffer[16];
    // An open stream with no data gives WouldBlock, which must stay distinct from the Closed
    // expected at the end.
    EXPECT_EQ(server.Read(buffer, sizeof(buffer)).status, NetStatus::WouldBlock);
    ASSERT_TRUE(client.Write("abc", 3));
    ASSERT_TRUE(WaitReadable(server.handle()));
    NetIo io = server.Read(buffer, sizeof(buffer));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), io.bytes), "abc");

    client.Close();
    // The end of a stream also makes a socket readable, so the same wait works for the close.
    ASSERT_TRUE(WaitReadable(server.handle()));
    EXPECT_EQ(server.Read(buffer, sizeof(buffer)).status, NetStatus::Closed);
}

TEST(NetTcpStreamTest, WritesQueueWhenThePeerDoesNotReadAndFailPastTheBound) {
    std::string error;
    TcpListener listener;
    ASSERT_TRUE(listener.Listen(Resolve("127.0.0.1", 0), error));
    TcpStream client;
    ASSERT_TRUE(client.Connect(Resolve("127.0.0.1", listener.LocalPort()), AddressFamily::IPv4, 2000, error));
    ASSERT_TRUE(WaitReadable(listener.handle()));
    TcpStream server;
    ASSERT_TRUE(listener.Accept(server));

    // The peer reads nothing: the kernel buffers fill, then the stream's own queue, then it refuses.
    std::vector<uint8_t> chunk(64 * 1024, 7);
    size_t written = 0;
    bool refused = false;
    // At most 1000 chunks of 64 KiB, or 62.5 MiB, are offered. The loop thus ends even if Write
    // never refuses, and the assertion after it then fails.
    for (int i = 0; i < 1000 && !refused; ++i) {
        // Only chunks that Write took are counted. The final comparison relies on a refused chunk
        // leaving none of its bytes in the stream.
        if (client.Write(chunk.data(), chunk.size()))
            written += chunk.size();
        else
            refused = true;
    }
    ASSERT_TRUE(refused);
    EXPECT_LE(client.queued(), TcpStream::kMaxQueued);

    // Reading everything on the other side lets every accepted byte through, in order.
    size_t read = 0;
    std::vector<uint8_t> in(64 * 1024);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // One thread drives both ends: Flush moves queued bytes into the kernel, and Read makes room
    // for the next Flush. The result of the wait is ignored because a timeout just means another
    // turn, while the deadline keeps a stalled stream from hanging the test.
    while (read < written && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(client.Flush());
        WaitReadable(server.handle(), 100);
        NetIo io = server.Read(in.data(), in.size());
        if (io.status == NetStatus::Ok) {
            for (size_t k = 0; k < io.bytes; ++k) ASSERT_EQ(in[k], 7);
            read += io.bytes;
        }
    }
    EXPECT_EQ(read, written);
    EXPECT_EQ(client.queued(), 0u);
}

TEST(NetTcpStreamTest, ConnectToAClosedPortFailsWithTheErrorText) {
    std::string error;
    // A port that was just free: bind, read the port, close.
    TcpListener probe;
    ASSERT_TRUE(probe.Listen(Resolve("127.0.0.1", 0), error));
    // The port has to be read while the listener is still open.
    const int port = probe.LocalPort();
    probe.Close();
    TcpStream client;
    EXPECT_FALSE(client.Connect(Resolve("127.0.0.1", port), AddressFamily::IPv4, 2000, error));
    EXPECT_FALSE(client.isOpen());
    EXPECT_EQ(error, "Connection refused");
}

TEST(NetTcpStreamTest, StartConnectReturnsAtOnceAndPollConnectTellsTheOutcome) {
    std::string error;
    // A queue of 0 holds one connection nobody accepts; the kernel drops later connect requests.
    TcpListener full;
    ASSERT_TRUE(full.Listen(Resolve("127.0.0.1", 0), error, 0)) << error;
    const NetAddress fullAddress = Resolve("127.0.0.1", full.LocalPort());
    TcpStream filler;
    ASSERT_TRUE(filler.Connect(fullAddress, AddressFamily::IPv4, 2000, error)) << error;
    TcpStream waiting;
    // The filler already holds the only place in the queue, so this attempt stays pending long
    // enough for the checks below.
    ASSERT_TRUE(waiting.StartConnect(fullAddress, AddressFamily::IPv4, error)) << error;
    EXPECT_TRUE(waiting.connecting());
    EXPECT_EQ(waiting.PollConnect(error), NetStatus::WouldBlock);
    uint8_t buffer[16];
    EXPECT_EQ(waiting.Read(buffer, sizeof(buffer)).status, NetStatus::WouldBlock);
    // Written while pending: queued, not lost.
    ASSERT_TRUE(waiting.Write("xyz", 3));
    EXPECT_EQ(waiting.queued(), 3u);
    waiting.Close();
    EXPECT_FALSE(waiting.connecting());

    // A listener that answers: the queued bytes go out once the connect completed and is flushed.
    TcpListener listener;
    ASSERT_TRUE(listener.Listen(Resolve("127.0.0.1", 0), error)) << error;
    TcpStream client;
    ASSERT_TRUE(client.StartConnect(Resolve("127.0.0.1", listener.LocalPort()), AddressFamily::IPv4, error));
    ASSERT_TRUE(client.Write("abc", 3));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    NetStatus status;
    // WouldBlock means still pending and any other status is final. The loop spins without
    // sleeping, for two seconds at most.
    while ((status = client.PollConnect(error)) == NetStatus::WouldBlock &&
           std::chrono::steady_clock::now() < deadline) {
    }
    ASSERT_EQ(status, NetStatus::Ok) << error;
    EXPECT_FALSE(client.connecting());
    ASSERT_TRUE(client.Flush());
    ASSERT_TRUE(WaitReadable(listener.handle()));
    TcpStream server;
    ASSERT_TRUE(listener.Accept(server));
    ASSERT_TRUE(WaitReadable(server.handle()));
    NetIo io = server.Read(buffer, sizeof(buffer));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), io.bytes), "abc");

    // A closed port: refused, at once or on a later poll, and the stream is closed.
    const int port = listener.LocalPort();
    server.Close();
    client.Close();
    listener.Close();
    TcpStream refused;
    // The refusal may come from StartConnect itself or from a later PollConnect. Both ways must
    // leave the same error text and a closed stream, so those two checks stand outside the branch.
    if (refused.StartConnect(Resolve("127.0.0.1", port), AddressFamily::IPv4, error)) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while ((status = refused.PollConnect(error)) == NetStatus::WouldBlock &&
               std::chrono::steady_clock::now() < until) {
        }
        EXPECT_EQ(status, NetStatus::Error);
    }
    EXPECT_EQ(error, "Connection refused");
    EXPECT_FALSE(refused.isOpen());
}

}  // namespace
