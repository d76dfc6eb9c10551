/*
 * Checks the relay at two depths: its room logic alone, fed with datagrams and stream bytes by
 * hand under a clock the tests move, and a running server reached by real clients, raw sockets and
 * the JSON control channel. In both, a member joins by request, challenge, confirm and
 * confirmation; the confirmation gives it an id and an auth token, and its later messages carry
 * that token instead of the room's. Tests that need silence or timeouts advance the clock in steps
 * and pump just the clients meant to stay alive.
 */
#include "RelayFixture.h"

#include "platform/net/Poll.h"
#include "platform/net/TcpSocket.h"
#include "platform/net/UdpSocket.h"
#include "relay_net/StreamFramer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int32_t kToken = 4242;

// Builds a client message: magic, token and method take 4 + 4 + 1 = 9 bytes, then comes what body
// writes. The buffer starts at the largest client size and is cut to the writer's cursor, so the
// length sent is exactly what was written. The token is the room's during the handshake and the
// member's own auth token afterwards.
Bytes Cr(int32_t token, MethodCodes method, const std::function<void(WireWriter&)>& body = {}) {
    Bytes b(RelayWire::CR_MaxSize);
    WireWriter w(b.data(), b.size());
    w.WriteInt(RelayWire::MAGIC_i32);
    w.WriteInt(token);
    w.WriteByte(static_cast<uint8_t>(method));
    if (body) body(w);
    b.resize(w.cursor());
    return b;
}

// A member played by raw sockets: the handshake by datagram only, so the test knows its token.
struct RawMember {
    UdpSocket udp;
    int32_t auth = 0;
    uint16_t id = 0;

    explicit RawMember(int port) {
        std::string error;
        NetAddress relay;
        NetAddress::Resolve("127.0.0.1", port, AddressFamily::IPv4, relay, error);
        udp.Open(AddressFamily::IPv4, error);
        udp.Connect(relay, error);
    }
    void Send(const Bytes& b) { udp.Send(b.data(), b.size()); }
    std::optional<Bytes> Receive(int timeoutMs = 2000) {
        PollEntry e{udp.handle()};
        if (PollSockets(std::span<PollEntry>(&e, 1), timeoutMs) <= 0) return std::nullopt;
        Bytes b(RelayWire::RC_MaxSize);
        NetIo io = udp.Receive(b.data(), b.size());
        if (io.status != NetStatus::Ok) return std::nullopt;
        b.resize(io.bytes);
        return b;
    }
    // The next message with this response code, skipping keepalives and the like.
    std::optional<Bytes> Expect(ResponseCodes code) {
        // Silence ends the search at the first Receive that times out; the count of 50 ends it
        // when other messages keep coming. Skipped messages are gone, so a test must ask for codes
        // in the order they arrive.
        for (int i = 0; i < 50; ++i) {
            auto b = Receive();
            if (!b) return std::nullopt;
            if (b->size() >= 5 && (*b)[4] == static_cast<uint8_t>(code)) return b;
        }
        return std::nullopt;
    }
    // Joins without any help from the fixture's clients: the request brings a challenge, the
    // confirm returns it, and the confirmation fills id and auth. False means that a step went
    // unanswered or the response had the wrong size; id and auth then stay as they were.
    bool Handshake(int32_t master) {
        Send(Cr(master, MethodCodes::CR_CONNECT_REQUEST, [](WireWriter& w) { w.WriteInt(5); }));
        auto response = Expect(ResponseCodes::RC_CONNECT_RESPONSE);
        // The challenge is the last four bytes of the response, 9 to 12, hence exactly 13 bytes.
        if (!response || response->size() != 13) return false;
        const int32_t v = RelayWire::GetI32(response->data() + 9);
        // A confirm has four bytes ahead of the magic. On a stream they hold the frame length, as
        // in ConfirmOnStream; in a datagram they stay zero.
        Bytes confirm(4, 0);
        Bytes body = Cr(master, MethodCodes::CR_CONNECT_CONFIRM, [v](WireWriter& w) {
            w.WriteInt(0);
            w.WriteInt(v);
        });
        confirm.insert(confirm.end(), body.begin(), body.end());
        Send(confirm);
        auto confirmed = Expect(ResponseCodes::RC_CONNECT_CONFIRMED);
        if (!confirmed) return false;
        // In the confirmation the id stands at bytes 6 and 7 and the auth token at 8 to 11, behind
        // the code at byte 4.
        id = RelayWire::GetU16(confirmed->data() + 6);
        auth = RelayWire::GetI32(confirmed->data() + 8);
        return true;
    }
};

// Only opens the connection. The relay may still close it straight away, as it does when its
// places are taken; that shows up in the next Ask, not here.
std::unique_ptr<TcpStream> ControlSession(int port) {
    NetAddress address;
    std::string error;
    NetAddress::Resolve("127.0.0.1", port, AddressFamily::IPv4, address, error);
    auto s = std::make_unique<TcpStream>();
    EXPECT_TRUE(s->Connect(address, AddressFamily::IPv4, 2000, error)) << error;
    return s;
}

// Sends one line (none when empty) and reads up to the answer's end; "" when the relay closed first.
std::string Ask(TcpStream& s, const std::string& line) {
    if (!line.empty()) {
        const std::string out = line + "\n";
        s.Write(out.data(), out.size());
    }
    // Real time, not the relay's clock: a test that has just advanced the clock still gives the
    // relay up to five seconds to act on it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string in;
    char buffer[4096];
    while (in.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        PollEntry e{s.handle()};
        PollSockets(std::span<PollEntry>(&e, 1), 100);
        // A read that brings neither data nor an end sends the loop round again. A close ends it
        // with what has come so far, so half an answer is returned without its newline.
        NetIo io = s.Read(buffer, sizeof(buffer));
        if (io.status == NetStatus::Ok) in.append(buffer, io.bytes);
        if (io.status == NetStatus::Closed || io.status == NetStatus::Error) break;
    }
    return in;
}

// The room logic without sockets: datagrams from made-up addresses, the answers kept per address.
struct CoreHarness final : RelayOutput {
    ManualRelayClock clock;
    std::unordered_map<NetAddress, std::vector<Bytes>, NetAddressHash> sent;
    // The core calls back into this object for its output, and its answers are recorded before
    // OnDatagram returns, so a test can look at them right after Send. The clock is declared first
    // because members are built in order and the core is given it here.
    RelayCore core{*this, clock, 99};

    void SendDatagram(const NetAddress& to, const uint8_t* data, size_t size) override {
        sent[to].emplace_back(data, data + size);
    }
    // With the length field cut off, a frame has the same offsets as a datagram: code at byte 4,
    // id at 6, auth token at 8.
    void SendFrame(StreamId stream, const uint8_t* data, size_t size) override {
        frames[stream].emplace_back(data + 4, data + size);
    }
    void CloseStream(StreamId stream) override { closed.push_back(stream); }
    std::unordered_map<StreamId, std::vector<Bytes>> frames;  // without their length fields
    std::vector<StreamId> closed;

    static NetAddress At(const std::string& host, int port) {
        NetAddress a;
        std::string error;
        NetAddress::Resolve(host, port, AddressFamily::IPv4, a, error);
        return a;
    }
    void Send(const NetAddress& from, const Bytes& b) { core.OnDatagram(from, b.data(), b.size()); }
    // The last answer to `to` with this response code, taken out of what was sent to it.
    std::optional<Bytes> Take(const NetAddress& to, ResponseCodes code) {
        std::optional<Bytes> found;
        for (const Bytes& b : sent[to]) {
            if (b.size() >= 5 && b[4] == static_cast<uint8_t>(code)) found = b;
        }
        // Everything sent to this address goes, other codes included, so two answers that came
        // together cannot be taken one after the other.
        sent.erase(to);
        return found;
    }
    // The connect request, naming the auth token of a session to come back to unless it is 0.
    void Request(const NetAddress& from, int32_t token, int32_t claim = 0) {
        Send(from, Cr(token, MethodCodes::CR_CONNECT_REQUEST, [claim](WireWriter& w) {
                 w.WriteInt(0);
                 if (claim != 0) w.WriteInt(claim);
             }));
    }
    // The whole handshake by datagram; the member's auth token, or 0.
    int32_t Join(const NetAddress& from, int32_t token, int32_t claim = 0) {
        Request(from, token, claim);
        auto response = Take(from, ResponseCodes::RC_CONNECT_RESPONSE);
        if (!response) return 0;
        Bytes confirm(4, 0);
        Bytes body = Cr(token, MethodCodes::CR_CONNECT_CONFIRM, [&](WireWriter& w) {
            w.WriteInt(0);
            w.WriteInt(RelayWire::GetI32(response->data() + 9));
        });
        confirm.insert(confirm.end(), body.begin(), body.end());
        Send(from, confirm);
        auto confirmed = Take(from, ResponseCodes::RC_CONNECT_CONFIRMED);
        // lastId changes only on success, so after a failed Join it still holds the id of the join
        // before.
        if (confirmed) lastId = RelayWire::GetU16(confirmed->data() + 6);
        return confirmed ? RelayWire::GetI32(confirmed->data() + 8) : 0;
    }
    // A relayed message from `from` to the host; whether the host got it.
    bool ReachesHost(const NetAddress& from, int32_t auth, const NetAddress& host) {
        // Older messages to the host are thrown away first, otherwise one from an earlier call
        // would count as this one.
        sent.erase(host);
        Send(from, Cr(auth, MethodCodes::CR_CS_RELAY, [](WireWriter& w) { w.WriteByte(1); }));
        return Take(host, ResponseCodes::RC_CS_MESSAGE).has_value();
    }
    uint16_t lastId = 0xFFFF;  // the id the last confirmation gave

    // The confirm of challenge `v` as a frame on `stream`.
    void ConfirmOnStream(StreamId stream, int32_t token, int32_t v) {
        Bytes frame(4, 0);
        Bytes body = Cr(token, MethodCodes::CR_CONNECT_CONFIRM, [v](WireWriter& w) {
            w.WriteInt(0);
            w.WriteInt(v);
        });
        frame.insert(frame.end(), body.begin(), body.end());
        WriteFrameLength(frame);
        core.OnStreamBytes(stream, frame.data(), frame.size());
    }
    // The error text is dropped; a refused room shows when a Join into it returns 0. The bots stay
    // at the default of RoomSpec, which leaves the slots to humans: 16 players fill a room of 16
    // below.
    void AddRoom(int32_t token, int size) {
        RoomSpec spec;
        spec.token = token;
        spec.size = size;
        std::string error;
        core.CreateRoom(spec, error);
    }
};

// Requests without a confirm are cheap to send, so they must not use up anything the rooms share.
// The flood of 260 requests, 19 ms apart, lasts 4940 ms and names room 1 only; right after it,
// with no Tick in between, a newcomer from a new address must still get into room 2.
TEST(RelayCoreTest, AFloodOfConnectRequestsForOneRoomLeavesTheOtherRoomsOpen) {
    struct Case {
        const char* name;
        std::function<NetAddress(int)> flooder;  // the address of the i-th request
    } cases[] = {
        {"one address", [](int i) { return CoreHarness::At("10.0.0.1", 1000 + i); }},
        {"many addresses",
         [](int i) {
             return CoreHarness::At("10.1." + std::to_string(i / 200) + "." + std::to_string(i % 200), 1000);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CoreHarness h;
        h.AddRoom(1, 16);
        h.AddRoom(2, 16);
        for (int i = 0; i < 260; ++i) {
            h.Send(c.flooder(i),
                   Cr(1, MethodCodes::CR_CONNECT_REQUEST, [](WireWriter& w) { w.WriteInt(0); }));
            h.clock.Advance(19);
        }
        EXPECT_NE(h.Join(CoreHarness::At("10.9.9.9", 2000), 2), 0);
    }
}

TEST(RelayCoreTest, SixteenPlayersBehindOneAddressJoinAtOnce) {
    CoreHarness h;
    h.AddRoom(1, 16);
    // First all sixteen ask, then each Join asks again: 32 requests from one address while the
    // clock stands still. A limit per address has to leave room for that, or players behind one
    // router would shut each other out.
    for (int i = 0; i < 16; ++i) {
        const NetAddress player = CoreHarness::At("192.168.1.10", 40000 + i);
        h.Send(player, Cr(1, MethodCodes::CR_CONNECT_REQUEST, [](WireWriter& w) { w.WriteInt(0); }));
    }
    for (int i = 0; i < 16; ++i) EXPECT_NE(h.Join(CoreHarness::At("192.168.1.10", 40000 + i), 1), 0) << i;
    EXPECT_EQ(h.core.stats().joined, 16u);
}

// The budget belongs to the address, not the port: the 1000 guesses go round 50 ports and still
// share one budget. An unknown room is answered with RC_DISCONNECTED while the budget lasts, then
// with nothing, so counting answers counts the requests let through.
TEST(RelayCoreTest, GuessingRoomTokensIsThrottledPerAddress) {
    CoreHarness h;
    h.AddRoom(1, 2);
    auto guesses = [&](int from) {
        int answers = 0;
        for (int i = 0; i < 1000; ++i) {
            const NetAddress guesser = CoreHarness::At("10.0.0.7", 1000 + i % 50);
            h.Send(guesser,
                   Cr(from + i, MethodCodes::CR_CONNECT_REQUEST, [](WireWriter& w) { w.WriteInt(0); }));
            answers += h.Take(guesser, ResponseCodes::RC_DISCONNECTED) ? 1 : 0;
        }
        return answers;
    };
    EXPECT_EQ(guesses(100), RelayCore::RequestBurst);
    // One second refills the emptied budget by RequestsPerSecond, not by a whole new burst.
    h.clock.Advance(1000);
    h.core.Tick();
    EXPECT_EQ(guesses(5000), RelayCore::RequestsPerSecond);
    EXPECT_EQ(h.core.stats().droppedRateLimited,
              2000u - RelayCore::RequestBurst - RelayCore::RequestsPerSecond);
    // Another address is not held back by this one.
    EXPECT_NE(h.Join(CoreHarness::At("10.0.0.8", 1000), 1), 0);
}

// Traffic is budgeted per member in bytes. After the flooder has used up its budget, one message
// from another member and one broadcast by the host must still arrive.
TEST(RelayCoreTest, AMemberOverItsBudgetLosesOnlyItsOwnTraffic) {
    LogCapture log;
    CoreHarness h;
    h.AddRoom(1, 3);
    const NetAddress host = CoreHarness::At("10.0.0.1", 1000), flooder = CoreHarness::At("10.0.0.2", 1000),
                     other = CoreHarness::At("10.0.0.3", 1000);
    const int32_t hostAuth = h.Join(host, 1), flooderAuth = h.Join(flooder, 1), otherAuth = h.Join(other, 1);
    ASSERT_TRUE(hostAuth != 0 && flooderAuth != 0 && otherAuth != 0);
    // 900 bytes of body make 909 with the header, and only whole messages pass; what is left of
    // the budget below 909 bytes carries over to the next flood.
    const Bytes big = Cr(flooderAuth, MethodCodes::CR_CS_RELAY_STABLE, [](WireWriter& w) {
        for (int i = 0; i < 900; ++i) w.WriteByte(static_cast<uint8_t>(i));
    });
    auto flood = [&] {
        for (int i = 0; i < 1000; ++i) h.Send(flooder, big);
        h.Send(other, Cr(otherAuth, MethodCodes::CR_CS_RELAY, [](WireWriter& w) { w.WriteByte(7); }));
        h.Send(host, Cr(hostAuth, MethodCodes::CR_SC_BROADCAST, [](WireWriter& w) { w.WriteByte(8); }));
        // The stable and the plain relay method arrive under different codes, which is how the two
        // senders are told apart at the host. The count must come before the erase below, which
        // empties the host's list for the next flood.
        size_t fromFlooder = 0, fromOther = 0;
        for (const Bytes& b : h.sent[host]) {
            fromFlooder += b[4] == static_cast<uint8_t>(ResponseCodes::RC_CS_MESSAGE_STABLE) ? 1 : 0;
            fromOther += b[4] == static_cast<uint8_t>(ResponseCodes::RC_CS_MESSAGE) ? 1 : 0;
        }
        // The host's own traffic is not held back either.
        EXPECT_TRUE(h.Take(flooder, ResponseCodes::RC_SC_MESSAGE));
        EXPECT_TRUE(h.Take(other, ResponseCodes::RC_SC_MESSAGE));
        h.sent.erase(host);
        EXPECT_EQ(fromOther, 1u);
        return fromFlooder;
    };
    // A burst, then what 100 ms bring on top of the burst's remainder, then a burst again.
    const size_t perMessage = big.size();
    const size_t first = flood();
    EXPECT_EQ(first, RelayCore::ForwardBurstBytes / perMessage);
    EXPECT_EQ(log.CountContaining("Member 1 sends more than 256 KiB/s"), 1);
    h.clock.Advance(100);
    const size_t second = flood();
    // At the 256 KiB/s of the log line, 100 ms bring 26214 bytes; with the first burst's remainder
    // that is 28 or 29 messages of 909 bytes.
    EXPECT_EQ(second, (RelayCore::ForwardBytesPerSecond / 10 + RelayCore::ForwardBurstBytes % perMessage) /
                          perMessage);
    // Still one: the warning is repeated only once OverBudgetLogMs has passed, however many
    // messages are dropped.
    EXPECT_EQ(log.CountContaining("Member 1 sends more than 256 KiB/s"), 1);
    // This pause also lets the budget fill up again, but no further than the burst, so the third
    // flood gets as much through as the first.
    h.clock.Advance(RelayCore::OverBudgetLogMs);
    const size_t third = flood();
    EXPECT_EQ(third, RelayCore::ForwardBurstBytes / perMessage);
    EXPECT_EQ(log.CountContaining("Member 1 sends more than 256 KiB/s"), 2);
    EXPECT_EQ(h.core.stats().droppedOverBudget, 3000u - first - second - third);
}

// The auth token works as a claim to a slot, but a request alone does not show that its sender
// receives at that address, so the move waits for the confirm. The host has slot 0, the member
// slot 1, and slot 2 is free until the stranger takes it.
TEST(RelayCoreTest, AReturningMemberKeepsItsSlotAndItsOldLinkUntilItAnswersTheChallenge) {
    CoreHarness h;
    h.AddRoom(1, 3);
    const NetAddress host = CoreHarness::At("10.0.0.1", 1000), member = CoreHarness::At("10.0.0.2", 1000),
                     again = CoreHarness::At("10.0.0.2", 1001), later = CoreHarness::At("10.0.0.2", 1002),
                     stranger = CoreHarness::At("10.0.0.3", 1000);
    const int32_t hostAuth = h.Join(host, 1);
    const int32_t auth = h.Join(member, 1);
    ASSERT_TRUE(hostAuth != 0 && auth != 0);
    EXPECT_EQ(h.lastId, 1);

    // The request alone is answered but changes nothing: the old endpoint still speaks for the member.
    h.Request(again, 1, auth);
    EXPECT_TRUE(h.Take(again, ResponseCodes::RC_CONNECT_RESPONSE));
    EXPECT_TRUE(h.ReachesHost(member, auth, host));
    // With the challenge answered the slot moves, with the same token; the old endpoint is cut off.
    EXPECT_EQ(h.Join(again, 1, auth), auth);
    EXPECT_EQ(h.lastId, 1);
    EXPECT_FALSE(h.ReachesHost(member, auth, host));
    EXPECT_TRUE(h.ReachesHost(again, auth, host));

    // Lost for good (timed out), it still comes back into slot 1 while a fresh slot is left.
    for (int i = 0; i < 60; ++i) {
        h.clock.Advance(100);
        h.Send(host, Cr(hostAuth, MethodCodes::CR_KEEPALIVE));
        h.core.Tick();
    }
    EXPECT_EQ(h.core.stats().timedOut, 1u);
    // The old token still finds slot 1 and is handed out again, although slot 2 has never been
    // used.
    EXPECT_EQ(h.Join(later, 1, auth), auth);
    EXPECT_EQ(h.lastId, 1);

    // A made-up token is a newcomer: the fresh slot, then nothing more in a full room.
    EXPECT_NE(h.Join(stranger, 1, 12345), 0);
    EXPECT_EQ(h.lastId, 2);
    // A full room gives no challenge at all, so the refusal is seen after the request alone; the
    // counter is compared with its value just before.
    const uint64_t full = h.core.stats().droppedRoomFull;
    h.Request(CoreHarness::At("10.0.0.4", 1000), 1, 54321);
    EXPECT_FALSE(h.Take(CoreHarness::At("10.0.0.4", 1000), ResponseCodes::RC_CONNECT_RESPONSE));
    EXPECT_EQ(h.core.stats().droppedRoomFull, full + 1);
    // Each confirmed handshake counts, returns included: host, member, again, later and stranger.
    EXPECT_EQ(h.core.stats().joined, 5u);
}

// A stream confirm holds the room token and the challenge but no address. The challenge, which
// went out by datagram, is therefore what ties a new stream to the member's endpoint.
TEST(RelayCoreTest, AClientThatReopensItsStreamButKeepsItsEndpointGetsTheNewStreamBound) {
    CoreHarness h;
    h.AddRoom(1, 2);
    const NetAddress host = CoreHarness::At("10.0.0.1", 1000), member = CoreHarness::At("10.0.0.2", 1000);
    const int32_t hostAuth = h.Join(host, 1);
    ASSERT_NE(hostAuth, 0);
    auto challenge = [&] {
        h.Request(member, 1);
        auto response = h.Take(member, ResponseCodes::RC_CONNECT_RESPONSE);
        return response ? RelayWire::GetI32(response->data() + 9) : 0;
    };
    const int32_t v = challenge();
    ASSERT_NE(v, 0);
    ASSERT_TRUE(h.core.OnStreamOpened(1));
    h.ConfirmOnStream(1, 1, v);
    ASSERT_EQ(h.frames[1].size(), 2u);  // confirmed, then the connection mask
    const int32_t auth = RelayWire::GetI32(h.frames[1][0].data() + 8);

    // Same endpoint, new stream: the request is answered as the member's, and its confirm moves the
    // member onto the new stream instead of being dropped as unknown.
    EXPECT_EQ(challenge(), v);
    ASSERT_TRUE(h.core.OnStreamOpened(2));
    h.ConfirmOnStream(2, 1, v);
    ASSERT_FALSE(h.frames[2].empty());
    EXPECT_EQ(h.frames[2][0][4], static_cast<uint8_t>(ResponseCodes::RC_CONNECT_CONFIRMED));
    EXPECT_EQ(RelayWire::GetI32(h.frames[2][0].data() + 8), auth);
    EXPECT_EQ(h.closed, std::vector<StreamId>{1});
    // A stranger's stream with a guessed challenge is still dropped.
    ASSERT_TRUE(h.core.OnStreamOpened(3));
    h.ConfirmOnStream(3, 1, v + 2);
    EXPECT_EQ(h.closed, (std::vector<StreamId>{1, 3}));
    EXPECT_EQ(h.core.stats().droppedUnknown, 1u);
    // Moving to a new stream is not a join: host and member count once each, unlike the return by
    // token in the test above.
    EXPECT_EQ(h.core.stats().joined, 2u);
}

class RelayServerTest : public RelayFixture {};

TEST_F(RelayServerTest, ThreeClientsAndTwoBotsGetIdsHostTeamsAndNames) {
    // Five slots with two bots: the humans get 0, 1 and 2 in the order of joining, the bots stand
    // at the end in 3 and 4.
    StartServer({Room(kToken, 5, 2)});
    TestClient& a = Join(kToken);
    TestClient& b = Join(kToken);
    TestClient& c = Join(kToken);
    ASSERT_TRUE(
        PumpUntil([&] { return a.relay->players_connected() == 5 && b.relay->players_connected() == 5; }));

    EXPECT_TRUE(a.relay->isServer());
    EXPECT_FALSE(b.relay->isServer());
    EXPECT_FALSE(c.relay->isServer());
    EXPECT_EQ(a.relay->local_player()->id, 0);
    EXPECT_EQ(b.relay->local_player()->id, 1);
    EXPECT_EQ(c.relay->local_player()->id, 2);
    for (TestClient* t : {&a, &b, &c}) {
        const auto& p = t->relay->players();
        EXPECT_EQ(t->relay->players_total(), 5);
        EXPECT_EQ(p[0].flags, Player::Host);
        EXPECT_EQ(p[3].flags, Player::Bot);
        EXPECT_EQ(p[4].flags, Player::Bot);
        EXPECT_TRUE(p[3].connected && p[4].connected);
        EXPECT_EQ(p[0].username, "Player 1");
        EXPECT_EQ(p[2].username, "Player 3");
        EXPECT_EQ(p[4].username, "Bot 2");
        EXPECT_FALSE(p[5].enabled);
        int teams[2] = {0, 0};
        for (int i = 0; i < 5; ++i) ++teams[p[i].team];
        EXPECT_EQ(teams[0], 3);
        EXPECT_EQ(teams[1], 2);
        EXPECT_NE(p[0].team, p[1].team);  // the first two humans face each other
    }
    // The host hears of the bots at once and of each human as it joins.
    EXPECT_EQ(a.events,
              (std::vector<std::string>{"joined 0", "joined 3", "joined 4", "joined 1", "joined 2"}));
    EXPECT_EQ(c.events,
              (std::vector<std::string>{"joined 0", "joined 1", "joined 2", "joined 3", "joined 4"}));
    EXPECT_EQ(server->stats().joined, 3u);
}

TEST_F(RelayServerTest, TrafficReachesItsReceiversAndNobodyElse) {
    StartServer({Room(kToken, 5, 2)});
    TestClient& a = Join(kToken);
    TestClient& b = Join(kToken);
    TestClient& c = Join(kToken);
    // The receiver named here counts only for the host; a client's message goes to the host even
    // if it names another member, as message 5 does with slot 2. Each send below has its own byte,
    // so the lists show which one arrived.
    auto send = [](TestClient& from, bool stable, uint16_t to, uint8_t byte) {
        from.relay->RelayBegin(stable, to);
        from.relay->WriteByte(byte);
        from.relay->RelayEnd();
    };
    send(a, false, 2, 1);       // host to one
    send(a, false, 0xFFFF, 2);  // host to all
    send(a, false, 0, 3);       // host to itself: comes back and is ignored
    send(a, false, 3, 4);       // to a bot: nobody to deliver to
    send(b, false, 2, 5);       // client to host, whatever it names
    send(c, true, 0, 6);        // client to host over the stream
    send(a, true, 1, 7);        // host to one over the stream
    ASSERT_TRUE(PumpUntil(
        [&] { return a.messages.size() == 2 && b.messages.size() == 2 && c.messages.size() == 2; }));
    // PumpUntil stops as soon as the counts fit. Settling afterwards gives a message too many the
    // time to arrive and break the comparison.
    Settle();
    // Datagrams and stream frames may overtake each other: compare as sets.
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(a.messages), (std::vector<std::string>{"from 1: 5", "from 2: 6"}));
    EXPECT_EQ(sorted(b.messages), (std::vector<std::string>{"from host: 2", "from host: 7"}));
    EXPECT_EQ(sorted(c.messages), (std::vector<std::string>{"from host: 1", "from host: 2"}));
    EXPECT_EQ(server->stats().forwarded, 7u);
    EXPECT_EQ(server->stats().droppedNoReceiver, 1u);
}

TEST_F(RelayServerTest, ASilentClientIsReportedExitedAndMayComeBack) {
    StartServer({Room(kToken, 3, 0)});
    TestClient& a = Join(kToken);
    TestClient& b = Join(kToken);
    TestClient& c = Join(kToken);
    // c stops updating; time moves in steps the others answer with keepalives.
    for (int i = 0; i < 14 && a.relay->players_connected() == 3; ++i) {
        clock.Advance(400);
        Settle({&a, &b});
    }
    ASSERT_TRUE(PumpUntil(
        [&] { return a.relay->players_connected() == 2 && b.relay->players_connected() == 2; }, {&a, &b}));
    EXPECT_EQ(a.events.back(), "exited 2");
    EXPECT_EQ(b.events.back(), "exited 2");
    EXPECT_TRUE(a.relay->connected());
    EXPECT_EQ(server->stats().timedOut, 1u);

    // The lost client notices too, reconnects and gets its slot back.
    ASSERT_TRUE(PumpUntil([&] { return c.relay->disconnected(); }, {&c}));
    c.relay->reconnect();
    ASSERT_TRUE(PumpUntil([&] { return c.relay->connected() && a.relay->players_connected() == 3; }));
    EXPECT_EQ(c.relay->local_player()->id, 2);
    EXPECT_EQ(a.events.back(), "joined 2");
}

TEST_F(RelayServerTest, ANewcomerToAFullRoomEvictsNobodyAndGetsASlotOnlyOnceItsMemberTimedOut) {
    StartServer({Room(kToken, 3, 1)});
    TestClient& a = Join(kToken);
    TestClient& b = Join(kToken);
    // AddClient rather than Join, since this client is not supposed to get in yet: two humans and
    // a bot fill the three slots.
    TestClient& late = AddClient(kToken);
    late.relay->ConnectTimeout = 60000;  // it keeps asking through the whole test
    Settle();
    EXPECT_FALSE(late.relay->connected());
    EXPECT_GT(server->stats().droppedRoomFull, 0u);

    // b falls silent; holding the room ticket is not enough to take its slot.
    for (int i = 0; i < 7; ++i) {
        clock.Advance(400);
        Settle({&a, &late});
    }
    EXPECT_FALSE(late.relay->connected());
    // b's own reconnect, with its session's token, gets its slot back at once.
    b.relay->reconnect();
    ASSERT_TRUE(PumpUntil([&] { return b.relay->connected(); }));
    EXPECT_EQ(b.relay->local_player()->id, 1);
    Settle();
    EXPECT_FALSE(late.relay->connected());
    // The host hears nothing of b's short absence: no exit and no second join, because the slot
    // was held all the time.
    EXPECT_EQ(a.events, (std::vector<std::string>{"joined 0", "joined 2", "joined 1"}));

    // b falls silent for good: once it times out, its slot is the only one and the newcomer takes it.
    for (int i = 0; i < 20 && !late.relay->connected(); ++i) {
        clock.Advance(400);
        Settle({&a, &late});
    }
    ASSERT_TRUE(late.relay->connected());
    EXPECT_EQ(late.relay->local_player()->id, 1);
    ASSERT_TRUE(PumpUntil([&] { return a.events.size() >= 5; }, {&a}));
    EXPECT_EQ(a.events,
              (std::vector<std::string>{"joined 0", "joined 2", "joined 1", "exited 1", "joined 1"}));
    ASSERT_TRUE(PumpUntil([&] { return b.relay->disconnected(); }, {&b}));
    EXPECT_EQ(b.events.back(), "disconnect DC_LOST_CONNECTION");
    // Its token now names nobody: b is a newcomer to a full room.
    b.relay->reconnect();
    // There is no event to wait for when a client must stay outside, so it just gets the time to
    // connect wrongly.
    Settle();
    EXPECT_FALSE(b.relay->connected());
    EXPECT_EQ(late.relay->local_player()->id, 1);
    EXPECT_TRUE(late.relay->connected());
}

TEST_F(RelayServerTest, AMemberWhoseLinkIsCutComesBackAsItselfEveryTime) {
    // Six slots, one bot in slot 5, three humans: slots 3 and 4 stay free, so a returning member
    // wrongly taken for a newcomer would turn up there.
    StartServer({Room(kToken, 6, 1)});
    TestClient& a = Join(kToken);
    TestClient& b = Join(kToken);
    TestClient& c = Join(kToken);
    ASSERT_TRUE(PumpUntil([&] { return a.relay->players_connected() == 4; }));
    const Player before = c.relay->players()[2];
    ASSERT_EQ(c.relay->local_player()->id, 2);
    // Reconnects from inside the callback, so c starts coming back as soon as it notices the loss.
    // The event is recorded here because this handler takes the place of the one set before.
    c.relay->onDisconnect = [&](MyRelay& r, DisconnectReasons reason) {
        c.events.push_back("disconnect " + RelayWire::Name(reason));
        r.reconnect();
    };
    // Cuts 1 and 3 last until the relay timed c out (its stream is closed then); in cut 2 c gives up
    // first, while the relay still holds its slot.
    for (int cut = 1; cut <= 3; ++cut) {
        SCOPED_TRACE(cut);
        const bool held = cut == 2;
        c.relay->PingTimeout = held ? 1500 : 5000;
        a.events.clear();
        c.events.clear();
        // Cut 2 has 5 steps, 2000 ms, past c's limit of 1500 but within the relay's. Cuts 1 and 3
        // have 14 steps, 5600 ms, past both.
        for (int i = 0; i < (held ? 5 : 14); ++i) {
            clock.Advance(400);
            Settle({&a, &b});
        }
        // c is not pumped until the exit has been seen; otherwise it could be back before a hears
        // that it was gone.
        if (!held) {
            ASSERT_TRUE(PumpUntil([&] { return a.relay->players_connected() == 3; }, {&a, &b}));
        }
        EXPECT_EQ(a.relay->players_connected(), held ? 4 : 3);
        ASSERT_TRUE(PumpUntil([&] { return c.relay->connected() && a.relay->players_connected() == 4; }));
        EXPECT_EQ(c.events.front(), "disconnect DC_LOST_CONNECTION");
        const Player* self = c.relay->local_player();
        EXPECT_EQ(self->id, before.id);
        EXPECT_EQ(self->team, before.team);
        EXPECT_EQ(self->username, before.username);
        EXPECT_EQ(self->flags, before.flags);
        const std::vector<std::string> seen =
            held ? std::vector<std::string>{} : std::vector<std::string>{"exited 2", "joined 2"};
        EXPECT_EQ(a.events, seen);
        // Listed once: slots 3 and 4 were never taken.
        for (TestClient* t : {&a, &b, &c}) {
            EXPECT_FALSE(t->relay->players()[3].connected);
            EXPECT_FALSE(t->relay->players()[4].connected);
        }
    }
    EXPECT_EQ(server->stats().timedOut, 2u);

    // Its totals come back to it, as one entry of the results.
    auto& players = a.relay->players();
    players[2].kills = 7;
    players[2].deaths = 3;
    a.relay->GameFinished(0);
    ASSERT_TRUE(PumpUntil([&] { return c.finished == 1; }));
    EXPECT_EQ(c.status.kills, 7);
    EXPECT_EQ(c.status.deaths, 3);
    std::vector<RoomResult> results;
    // The result may not be there on the first try, and TakeResults hands over what it has, so the
    // yield of each round is collected.
    ASSERT_TRUE(PumpUntil([&] {
        auto r = server->core().TakeResults();
        results.insert(results.end(), r.begin(), r.end());
        return !results.empty();
    }));
    ASSERT_EQ(results[0].members.size(), 6u);
    EXPECT_EQ(results[0].members[2].name, before.username);
    EXPECT_EQ(results[0].members[2].kills, 7);
}

TEST_F(RelayServerTest, TheHostLeavingMakesTheNextHumanHost) {
    StartServer({Room(kToken, 4, 1)});
    TestClient& a = Join(kToken);
    TestClient& b = Join(kToken);
    TestClient& c = Join(kToken);
    ASSERT_TRUE(PumpUntil([&] { return c.relay->players_connected() == 4; }));
    b.events.clear();
    c.events.clear();
    a.relay->disconnect();
    ASSERT_TRUE(PumpUntil([&] { return b.relay->isServer(); }));
    ASSERT_TRUE(PumpUntil([&] { return c.events.size() >= 2; }));
    // Both hear of the same two changes, but only b's own role is new: changed for it, same for c.
    EXPECT_EQ(b.events, (std::vector<std::string>{"exited 0", "host 1 changed"}));
    EXPECT_EQ(c.events, (std::vector<std::string>{"exited 0", "host 1 same"}));
    EXPECT_FALSE(c.relay->isServer());

    // The new host's traffic is host traffic now; the old host's is not accepted any more.
    b.relay->RelayBegin(false, 2);
    b.relay->WriteByte(9);
    b.relay->RelayEnd();
    // c names slot 0, which is empty now, and the message still goes to whoever is host.
    c.relay->RelayBegin(false, 0);
    c.relay->WriteByte(8);
    c.relay->RelayEnd();
    ASSERT_TRUE(PumpUntil([&] { return c.messages.size() == 1 && b.messages.size() == 1; }));
    EXPECT_EQ(c.messages[0], "from host: 9");
    EXPECT_EQ(b.messages[0], "from 2: 8");
}

TEST_F(RelayServerTest, EndOfMatchReachesEveryMemberOnceAndIsKeptForTheBackend) {
    StartServer({Room(kToken, 4, 1)});
    TestClient& a = Join(kToken);
    TestClient& b = Join(kToken);
    TestClient& c = Join(kToken);
    ASSERT_TRUE(PumpUntil([&] { return a.relay->players_connected() == 4; }));
    auto& players = a.relay->players();
    // The values differ by slot and between kills and deaths, so a mixed-up entry shows: slot 2
    // must get 12 and 22.
    for (int i = 0; i < 4; ++i) {
        players[i].kills = 10 + i;
        players[i].deaths = 20 + i;
    }
    a.relay->GameFinished(1);
    a.relay->GameFinished(1);  // a second report finds no room
    ASSERT_TRUE(PumpUntil(
        [&] { return a.relay->disconnected() && b.relay->disconnected() && c.relay->disconnected(); }));
    Settle();
    for (TestClient* t : {&a, &b, &c}) {
        const int id = t->relay->local_player()->id;
        EXPECT_EQ(t->finished, 1);
        EXPECT_EQ(t->status.team_won, 1);
        EXPECT_EQ(t->status.kills, 10 + id);
        EXPECT_EQ(t->status.deaths, 20 + id);
        EXPECT_EQ(t->events.back(), "disconnect DC_GAME_ENDED");
    }
    std::vector<RoomResult> results;
    ASSERT_TRUE(PumpUntil([&] {
        auto r = server->core().TakeResults();
        results.insert(results.end(), r.begin(), r.end());
        return !results.empty();
    }));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].token, kToken);
    EXPECT_EQ(results[0].team_won, 1);
    ASSERT_EQ(results[0].members.size(), 4u);
    EXPECT_EQ(results[0].members[3].bot, true);
    EXPECT_EQ(results[0].members[3].kills, 13);
    EXPECT_EQ(results[0].members[1].name, "Player 2");
}

TEST_F(RelayServerTest, ForgedShortAndForeignMessagesAreDroppedAndCounted) {
    StartServer({Room(kToken, 4, 0)});
    TestClient& host = Join(kToken);
    TestClient& other = Join(kToken);
    RawMember raw(server->port());
    ASSERT_TRUE(raw.Handshake(kToken));
    EXPECT_EQ(raw.id, 2);
    RawMember stranger(server->port());
    const RelayStats& s = server->stats();

    stranger.Send(Bytes{1, 2, 3});  // short
    stranger.Send(Bytes(3000, 7));  // oversized
    stranger.Send(Cr(raw.auth, MethodCodes::CR_CS_RELAY,
                     [](WireWriter& w) { w.WriteByte(1); }));  // someone else's token
    Bytes wrongMagic = Cr(raw.auth, MethodCodes::CR_KEEPALIVE);
    wrongMagic[0] = 'X';
    raw.Send(wrongMagic);
    // A known address with a token that is not its own counts as a bad token, while a member's
    // right token from an unknown address counts as unknown.
    raw.Send(
        Cr(raw.auth + 1, MethodCodes::CR_CS_RELAY, [](WireWriter& w) { w.WriteByte(2); }));  // wrong token
    raw.Send(Cr(raw.auth, MethodCodes::CR_SC_RELAY, [](WireWriter& w) {                      // not the host
        w.WriteShort(1);
        w.WriteByte(3);
    }));
    raw.Send(Cr(raw.auth, MethodCodes::CR_SC_BROADCAST, [](WireWriter& w) { w.WriteByte(4); }));
    raw.Send(Cr(raw.auth, MethodCodes::CR_GAME_FINISHED, [](WireWriter& w) { w.WriteInt(0); }));
    // Counted as unsupported, not as a fourth host-only message, though its sender is no host
    // either.
    raw.Send(Cr(raw.auth, MethodCodes::CR_SC_RELAY_CHUNK));
    stranger.Send(Cr(kToken + 1, MethodCodes::CR_CONNECT_REQUEST, [](WireWriter& w) { w.WriteInt(0); }));
    Settle();
    EXPECT_EQ(s.droppedShort, 1u);
    EXPECT_EQ(s.droppedOversized, 1u);
    EXPECT_EQ(s.droppedBadMagic, 1u);
    EXPECT_EQ(s.droppedBadToken, 1u);
    EXPECT_EQ(s.droppedUnknown, 2u);  // the foreign token, the unknown room
    EXPECT_EQ(s.droppedNotHost, 3u);
    EXPECT_EQ(s.droppedUnsupported, 1u);
    // The stranger hears only that its room does not exist.
    auto answer = stranger.Expect(ResponseCodes::RC_DISCONNECTED);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)[5], static_cast<uint8_t>(DisconnectReasons::DC_ROOM_DESTROYED));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(other.messages.empty());

    // The raw member's own message, with its own token, still goes through.
    raw.Send(Cr(raw.auth, MethodCodes::CR_CS_RELAY, [](WireWriter& w) { w.WriteByte(5); }));
    ASSERT_TRUE(PumpUntil([&] { return !host.messages.empty(); }));
    EXPECT_EQ(host.messages, (std::vector<std::string>{"from 2: 5"}));
}

TEST_F(RelayServerTest, AStreamWithBrokenFramingOrNoHandshakeIsClosed) {
    StartServer({Room(kToken, 2, 0)});
    Join(kToken);
    NetAddress relay;
    std::string error;
    NetAddress::Resolve("127.0.0.1", server->port(), AddressFamily::IPv4, relay, error);
    // True when the relay closes the stream. A failed connect or ten seconds of real time without
    // a close give false, which fails the check.
    auto closes = [&](const Bytes& junk) {
        TcpStream s;
        if (!s.Connect(relay, AddressFamily::IPv4, 2000, error)) return false;
        s.Write(junk.data(), junk.size());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        uint8_t buffer[64];
        while (std::chrono::steady_clock::now() < deadline) {
            PollEntry e{s.handle()};
            PollSockets(std::span<PollEntry>(&e, 1), 100);
            NetIo io = s.Read(buffer, sizeof(buffer));
            if (io.status == NetStatus::Closed || io.status == NetStatus::Error) return true;
            clock.Advance(200);  // a stream that never completes a handshake times out too
        }
        return false;
    };
    Bytes hugeLength(13, 0);
    // A length field of 1073741824 in a message of 13 bytes: the relay must reject the length
    // itself, not wait for the rest.
    RelayWire::PutI32(hugeLength.data(), 1 << 30);
    EXPECT_TRUE(closes(hugeLength));
    Bytes keepalive = Cr(123, MethodCodes::CR_KEEPALIVE);
    // The frame is well formed, but its token belongs to nobody and a keepalive is no confirm.
    Bytes framed(4);
    framed.insert(framed.end(), keepalive.begin(), keepalive.end());
    WriteFrameLength(framed);
    EXPECT_TRUE(closes(framed));
    // Two bytes do not even fill the length field, so there is nothing to judge yet and the stream
    // ends by the timeout.
    EXPECT_TRUE(closes(Bytes{1, 2}));
    EXPECT_EQ(server->stats().badFrames, 1u);
    EXPECT_EQ(server->stats().joined, 1u);
}

TEST_F(RelayServerTest, ControlChannelWantsTheSecretThenCreatesRoomsAndReportsPayments) {
    const std::string secret = "pa55-w0rd-for-tests";
    // There are no rooms at the start; they are made over the control channel, which opens because
    // a secret is given.
    StartServer({}, secret);
    ASSERT_GT(server->controlPort(), 0);
    auto session = [&]() { return ControlSession(server->controlPort()); };

    auto refused = session();
    EXPECT_EQ(Ask(*refused, R"({"op":"create_room","token":1,"size":2})"),
              "{\"error\":\"not authenticated\",\"ok\":false}\n");
    auto wrong = session();
    EXPECT_EQ(Ask(*wrong, R"({"op":"auth","secret":"guess"})"),
              "{\"error\":\"not authenticated\",\"ok\":false}\n");

    auto backend = session();
    EXPECT_EQ(Ask(*backend, R"({"op":"auth","secret":")" + secret + R"("})"), "{\"ok\":true}\n");
    EXPECT_EQ(Ask(*backend, "not json"),
              "{\"error\":\"a request is one JSON object with an \\\"op\\\"\",\"ok\":false}\n");
    EXPECT_EQ(Ask(*backend, R"({"op":"create_room","token":77,"size":17})"),
              "{\"error\":\"a room has 1 to 16 members, not 17\",\"ok\":false}\n");
    EXPECT_EQ(
        Ask(*backend, R"({"op":"create_room","token":77,"size":3,"bots":1,"names":["Ann","Ben","Robo"]})"),
        "{\"ok\":true}\n");

    TestClient& ann = Join(77);
    TestClient& ben = Join(77);
    EXPECT_EQ(ann.relay->players()[2].username, "Robo");
    EXPECT_EQ(Ask(*backend, R"({"op":"transaction","token":77,"player":1,"item":"resurrect"})"),
              "{\"ok\":true}\n");
    // A purchase is told to everyone in the room with the buyer's slot, here 1 for Ben. Ask does
    // not pump the clients, so they fetch the event afterwards.
    ASSERT_TRUE(
        PumpUntil([&] { return !ann.events.empty() && ann.events.back() == "transaction 1 resurrect"; }));
    ASSERT_TRUE(
        PumpUntil([&] { return !ben.events.empty() && ben.events.back() == "transaction 1 resurrect"; }));

    ann.relay->GameFinished(-1);
    ASSERT_TRUE(PumpUntil([&] { return ben.finished == 1; }));
    std::string results;
    ASSERT_TRUE(PumpUntil([&] {
        results = Ask(*backend, R"({"op":"take_results"})");
        return results.find("\"token\":77") != std::string::npos;
    }));
    EXPECT_NE(results.find("\"team_won\":-1"), std::string::npos);
    EXPECT_NE(results.find("\"name\":\"Ben\""), std::string::npos);

    const std::string stats = Ask(*backend, R"({"op":"stats"})");
    for (const char* key : {"\"joined\":2", "\"dropped_room_full\":", "\"dropped_rate_limited\":",
                            "\"dropped_over_budget\":", "\"rejected_streams\":"})
        EXPECT_NE(stats.find(key), std::string::npos) << key << " in " << stats;

    // A room the backend closes sends its members away.
    EXPECT_EQ(Ask(*backend, R"({"op":"create_room","token":78,"size":2})"), "{\"ok\":true}\n");
    TestClient& cid = Join(78);
    EXPECT_EQ(Ask(*backend, R"({"op":"close_room","token":78})"), "{\"ok\":true}\n");
    ASSERT_TRUE(PumpUntil([&] { return cid.relay->disconnected(); }));
    EXPECT_EQ(cid.events.back(), "disconnect DC_ROOM_DESTROYED");
    EXPECT_EQ(Ask(*backend, R"({"op":"close_room","token":78})"),
              "{\"error\":\"no such room\",\"ok\":false}\n");
    // The secret went over this channel in full, so the captured log is searched line by line for
    // it.
    for (const LogLine& line : log.Lines()) EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
}

// A room made with tickets: each ticket leads into it, the relay remembers which slot joined with which,
// and the backend names a buyer, and reads a result, by ticket.
TEST_F(RelayServerTest, TicketsSeatTheirPlayersAndNameThemInPurchasesAndResults) {
    const std::string secret = "pa55-w0rd-for-tests";
    StartServer({}, secret);
    auto backend = ControlSession(server->controlPort());
    ASSERT_EQ(Ask(*backend, R"({"op":"auth","secret":")" + secret + R"("})"), "{\"ok\":true}\n");
    EXPECT_EQ(Ask(*backend, R"({"op":"create_room","token":80,"size":2,"tickets":[801]})"),
              "{\"ok\":true}\n");
    // The cases are tried on room 90 with four slots and one bot, so three humans. They cover a
    // repeated ticket, zero, the room's own token, another room's token, another room's ticket,
    // one too many and wrong types. 4294967297 is 2^32 + 1, which would pass as 1 if it were cut
    // to 32 bits.
    const std::pair<const char*, const char*> refusals[] = {
        {R"("tickets":[5,5])", "a ticket is 0, repeated or the token of another room"},
        {R"("tickets":[0])", "a ticket is 0, repeated or the token of another room"},
        {R"("tickets":[90])", "a ticket is 0, repeated or the token of another room"},
        {R"("tickets":[80])", "a ticket is 0, repeated or the token of another room"},
        {R"("tickets":[801])", "a ticket is 0, repeated or the token of another room"},
        {R"("tickets":[1,2,3,4])", "a room of 3 humans has at most 3 tickets, not 4"},
        {R"("tickets":["x"])", "a ticket is a 32-bit number"},
        {R"("tickets":[4294967297])", "a ticket is a 32-bit number"},
        {R"("tickets":7)", "tickets is a list of at most 16 numbers"},
    };
    for (const auto& [tickets, error] : refusals) {
        EXPECT_EQ(Ask(*backend,
                      std::string(R"({"op":"create_room","token":90,"size":4,"bots":1,)") + tickets + "}"),
                  std::string("{\"error\":\"") + error + "\",\"ok\":false}\n")
            << tickets;
    }
    // The room's own token is refused as somebody's ticket, and a ticket as a new room's token.
    EXPECT_EQ(Ask(*backend, R"({"op":"create_room","token":801,"size":2})"),
              "{\"error\":\"a room with this token exists already\",\"ok\":false}\n");
    EXPECT_EQ(Ask(*backend, R"({"op":"create_room","token":90,"size":4,"bots":1,"tickets":[901,902,903]})"),
              "{\"ok\":true}\n");

    // Slots go by the order of joining; the tickets stay with their slots.
    TestClient& host = Join(902);
    TestClient& guest = Join(901);
    ASSERT_EQ(host.relay->local_player()->id, 0);
    ASSERT_EQ(guest.relay->local_player()->id, 1);
    EXPECT_EQ(host.relay->players_total(), 4);
    // Names no room and no slot; the relay finds both from the ticket.
    auto buy = [&](int32_t ticket) {
        return Ask(*backend,
                   R"({"op":"transaction","ticket":)" + std::to_string(ticket) + R"(,"item":"resurrect"})");
    };
    EXPECT_EQ(buy(901), "{\"ok\":true}\n");
    ASSERT_TRUE(
        PumpUntil([&] { return !host.events.empty() && host.events.back() == "transaction 1 resurrect"; }));
    EXPECT_EQ(buy(902), "{\"ok\":true}\n");
    ASSERT_TRUE(
        PumpUntil([&] { return !host.events.empty() && host.events.back() == "transaction 0 resurrect"; }));
    // Not joined yet, no such ticket, the room's own token: nobody to give it to.
    EXPECT_EQ(buy(903), "{\"error\":\"nobody in the room holds this ticket\",\"ok\":false}\n");
    EXPECT_EQ(buy(999), "{\"error\":\"no room with this ticket\",\"ok\":false}\n");
    EXPECT_EQ(buy(90), "{\"error\":\"no room with this ticket\",\"ok\":false}\n");
    EXPECT_EQ(Ask(*backend, R"({"op":"transaction","ticket":901})"),
              "{\"error\":\"transaction needs ticket and item, or token, player and item\",\"ok\":false}\n");

    // A member that left cannot use a purchase; coming back with its ticket it takes its seat again.
    guest.relay->disconnect();
    ASSERT_TRUE(PumpUntil([&] { return !host.relay->players()[1].connected; }));
    EXPECT_EQ(buy(901), "{\"error\":\"nobody in the room holds this ticket\",\"ok\":false}\n");
    // Slot 1 is vacant but still belongs to ticket 901, so the newcomer gets slot 2. The client
    // that then joins with 901 is a new one without a session to name, and the ticket alone leads
    // it back to slot 1.
    TestClient& third = Join(903);
    EXPECT_EQ(third.relay->local_player()->id, 2);
    TestClient& back = Join(901);
    EXPECT_EQ(back.relay->local_player()->id, 1);
    EXPECT_EQ(buy(901), "{\"ok\":true}\n");
    // The first purchase cannot satisfy this wait: events about leaving and joining have followed
    // it.
    ASSERT_TRUE(
        PumpUntil([&] { return !host.events.empty() && host.events.back() == "transaction 1 resurrect"; }));

    host.relay->players()[0].kills = 2;
    host.relay->players()[1].kills = 5;
    host.relay->players()[2].deaths = 3;
    host.relay->GameFinished(1);
    ASSERT_TRUE(PumpUntil([&] { return back.finished == 1 && third.finished == 1; }));
    std::string results;
    ASSERT_TRUE(PumpUntil([&] {
        results = Ask(*backend, R"({"op":"take_results"})");
        return results.find("\"token\":90") != std::string::npos;
    }));
    // The keys come in alphabetical order, which is why these fragments can be compared as text.
    // The bot's entry ends after the team: it has no ticket.
    for (const char* member : {R"("id":0,"kills":2,"name":"Player 1","team":0,"ticket":902})",
                               R"("id":1,"kills":5,"name":"Player 2","team":1,"ticket":901})",
                               R"("deaths":3,"id":2,"kills":0,"name":"Player 3","team":0,"ticket":903})",
                               R"("id":3,"kills":0,"name":"Bot 1","team":1})"})
        EXPECT_NE(results.find(member), std::string::npos) << member << " in " << results;
    // The room is gone, and its tickets with it.
    EXPECT_EQ(buy(901), "{\"error\":\"no room with this ticket\",\"ok\":false}\n");
    EXPECT_EQ(Ask(*backend, R"({"op":"create_room","token":91,"size":2,"tickets":[901]})"),
              "{\"ok\":true}\n");
}

TEST_F(RelayServerTest, ControlSessionsThatDoNotAuthenticateOrFallSilentAreClosed) {
    const std::string secret = "pa55-w0rd-for-tests";
    const std::string auth = R"({"op":"auth","secret":")" + secret + R"("})";
    StartServer({}, secret);
    const int port = server->controlPort();
    std::vector<std::unique_ptr<TcpStream>> idle;
    for (size_t i = 0; i < ControlChannel::MaxSessions; ++i) idle.push_back(ControlSession(port));
    // Every place is taken once a ninth session is turned away.
    EXPECT_EQ(Ask(*ControlSession(port), auth), "");

    // One step past the limit closes all of them; an empty line makes Ask send nothing and just
    // wait for the close. Their places are then free for the backend.
    clock.Advance(ControlChannel::AuthTimeoutMs + 1);
    for (auto& s : idle) EXPECT_EQ(Ask(*s, ""), "");
    auto backend = ControlSession(port);
    EXPECT_EQ(Ask(*backend, auth), "{\"ok\":true}\n");
    auto silent = ControlSession(port);
    EXPECT_EQ(Ask(*silent, auth), "{\"ok\":true}\n");

    // A line keeps a session open; a session without one for a minute is closed.
    clock.Advance(ControlChannel::IdleTimeoutMs / 2);
    EXPECT_EQ(Ask(*backend, R"({"op":"take_results"})"), "{\"ok\":true,\"results\":[]}\n");
    clock.Advance(ControlChannel::IdleTimeoutMs / 2 + 1);
    EXPECT_EQ(Ask(*silent, ""), "");
    EXPECT_EQ(Ask(*backend, R"({"op":"take_results"})"), "{\"ok\":true,\"results\":[]}\n");
    EXPECT_EQ(log.CountContaining("Control session from 127.0.0.1"),
              static_cast<int>(ControlChannel::MaxSessions) + 2);
    // Only the idle sessions give this reason: the silent one had authenticated, and the extra one
    // was turned away for lack of a place.
    EXPECT_EQ(log.CountContaining("closed: not authenticated for 5 s"),
              static_cast<int>(ControlChannel::MaxSessions));
}

}  // namespace
