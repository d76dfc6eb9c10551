/*
 * Drives a MyRelay client against a scripted peer on loopback, over datagrams and a stream, and
 * checks the bytes it sends, the member table it keeps and the callbacks it fires. The fixture
 * turns callbacks into texts in `events`, so a test can compare their order as well as their
 * content. Relay time moves only when a test advances the manual clock, which lets limits be hit
 * to the millisecond, while waiting for sockets uses real time. Handshake brings the client to the
 * connected state, and Sync tells when messages sent on one channel have been processed. Datagrams
 * and the stream have no order between them, so each needs its own Sync.
 */
#include "platform/core/Log.h"
#include "relay_net/MyRelay.h"

#include "ScriptedRelay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// kMaster is the token given to connect and carried during the handshake; kAuth arrives in the
// confirmation and replaces it from then on. Both are long, distinct numbers, so TearDown can
// search the log for their digits without chance hits.
constexpr int32_t kMaster = 918273645;
constexpr int32_t kAuth = 192837465;

// One member as the confirmation carries it, with the fields in wire order. A record's position in
// the list is the player's id.
struct Rec {
    bool connected;
    uint8_t flags;
    uint8_t team;
    std::string name;
};

// Builds the relay's confirmation: host flag, own id, session token, count, then the records.
// `count` is written as given and not taken from recs, so the caller has to keep the two in step.
Bytes Confirmed(uint8_t hostFlag, uint16_t id, uint16_t count, const std::vector<Rec>& recs,
                int32_t auth = kAuth) {
    return Rc(ResponseCodes::RC_CONNECT_CONFIRMED, [&](WireWriter& w) {
        w.WriteByte(hostFlag);
        w.WriteShort(id);
        w.WriteInt(auth);
        w.WriteShort(count);
        for (const Rec& r : recs) {
            w.WriteByte(r.connected ? 1 : 0);
            w.WriteByte(r.flags);
            w.WriteByte(r.team);
            w.WriteString(r.name, 48);
        }
    });
}

// Covers the three kinds of slot: a connected host, a connected player and a bot that has no
// connection. The bot's team byte 0xFF is read back as -1.
std::vector<Rec> Room3() {
    return {{true, Player::Host, 0, "Alice"}, {true, 0, 1, "Bob"}, {false, Player::Bot, 0xFF, "Bot 1"}};
}

class MyRelayTest : public ::testing::Test {
protected:
    void SetUp() override {
        relay = std::make_unique<MyRelay>(&clock);
        // Reads a byte inside the callback because a message is read in place, through the relay's
        // own cursor. A null sender means that the message came from the host.
        relay->onMessage = [this](MyRelay& r, const Player* sender) {
            events.push_back("message from " + (sender ? std::to_string(sender->id) : std::string("host")) +
                             " byte " + std::to_string(r.ReadByte()));
        };
        relay->onDisconnect = [this](MyRelay&, DisconnectReasons reason) {
            events.push_back("disconnect " + RelayWire::Name(reason));
        };
        relay->onHostChange = [this](MyRelay&, const Player& host, bool changed) {
            events.push_back("host " + std::to_string(host.id) + (changed ? " changed" : " same"));
        };
        relay->onGameFinished = [this](MyRelay&, const RC_GameFinishedStatus& s) {
            events.push_back("finished " + std::to_string(s.team_won) + " " + std::to_string(s.kills) + " " +
                             std::to_string(s.deaths));
        };
        relay->onPlayerJoined = [this](MyRelay&, const Player& p) {
            events.push_back("joined " + std::to_string(p.id));
        };
        relay->onPlayerExited = [this](MyRelay&, const Player& p) {
            events.push_back("exited " + std::to_string(p.id));
        };
        relay->onNewTransaction = [this](MyRelay&, const Player& p, const std::string& item) {
            events.push_back("transaction " + std::to_string(p.id) + " " + item);
        };
    }

    void TearDown() override {
        // Destroyed before the log is searched, so that lines written while the relay goes away
        // are searched as well.
        relay.reset();
        // Neither token may reach a log line, whatever the test did.
        for (const LogLine& line : log.Lines()) {
            EXPECT_EQ(line.text.find(std::to_string(kMaster)), std::string::npos) << line.text;
            EXPECT_EQ(line.text.find(std::to_string(kAuth)), std::string::npos) << line.text;
        }
    }

    // An ASSERT in a helper leaves only the helper, not the test that called it; the test goes on
    // to its next step with the failure recorded.
    void Open() {
        relay->connect("127.0.0.1", peer.port(), kMaster);
        ASSERT_TRUE(peer.AcceptStream());
    }

    // Calls update until `done` holds or 2 s of wall time pass; the relay's clock does not move.
    bool PumpUntil(const std::function<bool()>& done) {
        // Real time, because the sockets deliver in real time. As the relay's clock stands still,
        // pumping brings on no timeout or keepalive that was not already due.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            relay->update();
            if (done()) return true;
        }
        return false;
    }

    // Everything sent before this on `stream` (or by datagram) has been processed once it returns.
    void Sync(bool stream = false) {
        // RC_INFO has no handler in the relay and leaves one log line, which makes it a marker:
        // once the count has grown, everything ahead of it on that channel is done. A datagram
        // marker also counts as a sign of life, a framed one does not.
        const int before = log.Count("Unhandled relay code: RC_INFO");
        Bytes marker = Rc(ResponseCodes::RC_INFO);
        if (stream)
            peer.SendStream(Frame(marker));
        else
            peer.SendDatagram(marker);
        ASSERT_TRUE(PumpUntil([&] { return log.Count("Unhandled relay code: RC_INFO") > before; }));
    }

    // Alternates between the two sides, since the client gets on with its stream only inside
    // update, while the peer has to be read to see the result.
    std::optional<CrMessage> PumpFrame() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            relay->update();
            if (auto f = peer.NextFrame(5)) return f;
        }
        return std::nullopt;
    }

    // Runs the handshake to the connected state with the given confirmation.
    void Handshake(const Bytes& confirmed) {
        // The steps have to come in this order: request by datagram, the relay's response, the
        // client's confirm on the stream, then the confirmation that carries the member table.
        Open();
        relay->update();
        auto request = peer.NextDatagram();
        ASSERT_TRUE(request);
        ASSERT_EQ(request->method(), MethodCodes::CR_CONNECT_REQUEST);
        peer.SendDatagram(Rc(ResponseCodes::RC_CONNECT_RESPONSE, [](WireWriter& w) {
            w.WriteInt(0);
            w.WriteInt(4000);
        }));
        auto confirm = PumpFrame();
        ASSERT_TRUE(confirm);
        ASSERT_EQ(confirm->method(), MethodCodes::CR_CONNECT_CONFIRM);
        peer.SendStream(Frame(confirmed));
        ASSERT_TRUE(PumpUntil([&] { return relay->connected(); }));
        // Drops the "joined" entries made while the table was filled, so each test starts from an
        // empty list.
        events.clear();
    }

    // Declared before the relay, which holds a pointer to it, so the clock outlives the relay.
    ManualRelayClock clock{10000};
    ScriptedRelay peer;
    LogCapture log;
    std::unique_ptr<MyRelay> relay;
    std::vector<std::string> events;
};

TEST_F(MyRelayTest, HandshakeSendsTheDocumentedBytesAndFillsTheMemberTable) {
    Open();
    relay->update();
    auto request = peer.NextDatagram();
    ASSERT_TRUE(request);
    // 13 bytes are 4 of magic, 4 of token, 1 of method and 4 of payload.
    EXPECT_EQ(request->bytes.size(), 13u);
    EXPECT_EQ(request->magic(), 0x544F584B);
    // The same four bytes as the number above: 0x544F584B written with its lowest byte first gives
    // 4B 58 4F 54.
    EXPECT_EQ(std::string(request->bytes.begin(), request->bytes.begin() + 4), "KXOT");
    EXPECT_EQ(request->token(), kMaster);
    EXPECT_EQ(request->method(), MethodCodes::CR_CONNECT_REQUEST);
    const int32_t millis = request->payload().ReadInt();
    EXPECT_GE(millis, 0);
    EXPECT_LE(millis, 999);

    // The next request waits until more than 100 ms have passed.
    clock.Advance(100);
    relay->update();
    // Exactly 100 ms is not yet enough; the request leaves at 101.
    EXPECT_TRUE(peer.PendingDatagrams().empty());
    clock.Advance(1);
    relay->update();
    ASSERT_EQ(peer.PendingDatagrams().size(), 1u);

    peer.SendDatagram(Rc(ResponseCodes::RC_CONNECT_RESPONSE, [](WireWriter& w) {
        w.WriteInt(77);
        w.WriteInt(4000);
    }));
    auto confirm = PumpFrame();
    ASSERT_TRUE(confirm);
    // `bytes` leaves out the four-byte length in front of a frame, so 17 + 4 makes the 21 on the
    // wire: length, 9 of header and two ints.
    EXPECT_EQ(confirm->bytes.size() + 4, 21u);
    EXPECT_EQ(confirm->token(), kMaster);
    EXPECT_EQ(confirm->method(), MethodCodes::CR_CONNECT_CONFIRM);
    WireReader p = confirm->payload();
    // The clock stands at 10101 and the relay sent 4000, so the first int is the difference, 6101,
    // and the second hands the 4000 back.
    EXPECT_EQ(p.ReadInt(), clock.NowMs() - 4000);
    EXPECT_EQ(p.ReadInt(), 4000);

    peer.SendStream(Frame(Confirmed(0, 1, 3, Room3())));
    ASSERT_TRUE(PumpUntil([&] { return relay->connected(); }));
    EXPECT_FALSE(relay->isServer());
    ASSERT_NE(relay->local_player(), nullptr);
    EXPECT_EQ(relay->local_player()->id, 1);
    EXPECT_EQ(relay->players_total(), 3);
    EXPECT_EQ(relay->players_connected(), 1);
    const auto& players = relay->players();
    EXPECT_EQ(players[0].username, "Alice");
    EXPECT_EQ(players[0].flags, Player::Host);
    EXPECT_EQ(players[1].team, 1);
    EXPECT_EQ(players[2].team, -1);
    // Enabled and connected are separate: the bot fills its slot without a connection, while slot
    // 3 lies past the count of 3 and stays unused.
    EXPECT_TRUE(players[2].enabled);
    EXPECT_FALSE(players[2].connected);
    EXPECT_FALSE(players[3].enabled);
    // Reported for each connected member, the local player included, and not for the bot.
    EXPECT_EQ(events, (std::vector<std::string>{"joined 0", "joined 1"}));
    EXPECT_EQ(log.Count("Authorized as 'Bob' (id 1, flags: None) in a room of 3 people."), 1);

    // From now on the session token goes out, and a late RC_CONNECT_RESPONSE is ignored.
    peer.SendDatagram(Rc(ResponseCodes::RC_CONNECT_RESPONSE, [](WireWriter& w) {
        w.WriteInt(0);
        w.WriteInt(5);
    }));
    Sync();
    // Sync has made sure that the late response was processed, so a second confirm would turn up
    // as a frame within these 50 ms.
    EXPECT_FALSE(peer.NextFrame(50));
    clock.Advance(501);
    relay->update();
    auto keepalive = peer.NextDatagram();
    ASSERT_TRUE(keepalive);
    EXPECT_EQ(keepalive->method(), MethodCodes::CR_KEEPALIVE);
    EXPECT_EQ(keepalive->token(), kAuth);
    // A bare header, with no payload.
    EXPECT_EQ(keepalive->bytes.size(), 9u);
}

TEST_F(MyRelayTest, RepeatedConfirmationRefillsTheTableAndACountOf20Takes16) {
    Handshake(Confirmed(1, 0, 3, Room3()));
    EXPECT_TRUE(relay->isServer());
    EXPECT_EQ(log.Count("Authorized as 'Alice' (id 0, flags: Host) in a room of 3 people."), 1);

    std::vector<Rec> twenty;
    for (int i = 0; i < 20; ++i)
        twenty.push_back({i % 2 == 0, 0, static_cast<uint8_t>(i % 2), "P" + std::to_string(i)});
    // Makes the same client a non-host under another id, with more members than the table can
    // hold.
    peer.SendStream(Frame(Confirmed(0, 5, 20, twenty)));
    Sync(true);
    EXPECT_FALSE(relay->isServer());
    EXPECT_EQ(relay->local_player()->id, 5);
    // The table has 16 slots; records 16 to 19 are dropped without failing the message.
    EXPECT_EQ(relay->players_total(), 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(relay->players()[i].enabled);
        EXPECT_EQ(relay->players()[i].username, "P" + std::to_string(i));
    }
    // The even ids are the connected ones. Player 0 was connected before as well and is still
    // reported, so a confirmation starts the table afresh instead of comparing it with the old
    // one.
    std::vector<std::string> joined;
    for (int i = 0; i < 16; i += 2) joined.push_back("joined " + std::to_string(i));
    EXPECT_EQ(events, joined);
    EXPECT_EQ(log.Count("Authorized as 'P5' (id 5, flags: None) in a room of 16 people."), 1);
}

TEST_F(MyRelayTest, PlayerConnectionCountsAndReportsOnlyEnabledSlots) {
    Handshake(Confirmed(0, 1, 3, Room3()));
    // Bits: 1, 2 and 9 set; 0 cleared.
    peer.SendDatagram(
        Rc(ResponseCodes::RC_PLAYER_CONNECTION, [](WireWriter& w) { w.WriteInt(0b10'0000'0110); }));
    Sync();
    // Only changes are reported: player 1 was connected and stays so. Slot 9 takes over its bit
    // but is not enabled, so it brings no event and is left out of the count of 2.
    EXPECT_EQ(events, (std::vector<std::string>{"exited 0", "joined 2"}));
    EXPECT_EQ(relay->players_connected(), 2);
    EXPECT_TRUE(relay->players()[9].connected);
    EXPECT_FALSE(relay->players()[9].enabled);

    events.clear();
    peer.SendDatagram(Rc(ResponseCodes::RC_PLAYER_CONNECTION, [](WireWriter& w) { w.WriteInt(0b10); }));
    Sync();
    // Slot 9 loses its bit together with slot 2, and again without an event.
    EXPECT_EQ(events, (std::vector<std::string>{"exited 2"}));
    EXPECT_FALSE(relay->players()[9].connected);
    EXPECT_EQ(relay->players_connected(), 1);
}

TEST_F(MyRelayTest, GameFinishedIsTakenOncePerConnection) {
    Handshake(Confirmed(0, 1, 3, Room3()));
    auto finished = [](uint8_t team, int kills) {
        return Rc(ResponseCodes::RC_GAME_FINISHED, [=](WireWriter& w) {
            w.WriteByte(team);
            w.WriteInt(kills);
            w.WriteInt(2);
        });
    };
    peer.SendDatagram(finished(0xFF, 7));
    Sync();
    // Another channel and other numbers, yet still the same connection, so the second result is
    // ignored.
    peer.SendStream(Frame(finished(1, 9)));
    Sync(true);
    EXPECT_EQ(events, (std::vector<std::string>{"finished -1 7 2"}));
    EXPECT_TRUE(relay->game_ended());

    relay->reconnect();
    EXPECT_FALSE(relay->game_ended());
    events.clear();
    clock.Advance(101);
    relay->update();
    ASSERT_TRUE(peer.NextDatagram());  // the handshake starts over
    // The new connection is not confirmed yet, and its first result is taken all the same.
    peer.SendDatagram(finished(1, 3));
    Sync();
    EXPECT_EQ(events, (std::vector<std::string>{"finished 1 3 2"}));
}

TEST_F(MyRelayTest, RelayedMessagesGoWhereTheRoleSaysAndAreReadInPlace) {
    Handshake(Confirmed(0, 1, 3, Room3()));
    // A non-host addresses the host whatever receiver it names.
    relay->RelayBegin(false, 2);
    relay->WriteByte(4);
    relay->WriteInt(-5);
    relay->RelayEnd();
    auto toHost = peer.NextDatagram();
    ASSERT_TRUE(toHost);
    EXPECT_EQ(toHost->method(), MethodCodes::CR_CS_RELAY);
    // 9 bytes of header, one byte and one int. The receiver 2 named above is not sent at all.
    EXPECT_EQ(toHost->bytes.size(), 9u + 5u);
    // The first argument chooses the stream, so this one leaves as a frame with the stable method
    // code.
    relay->RelayBegin(true, 0);
    relay->WriteByte(1);
    relay->RelayEnd();
    auto stable = peer.NextFrame();
    ASSERT_TRUE(stable);
    EXPECT_EQ(stable->method(), MethodCodes::CR_CS_RELAY_STABLE);

    // Host-to-client traffic reaches a non-host's onMessage with no sender; client traffic does not.
    peer.SendDatagram(Rc(ResponseCodes::RC_SC_MESSAGE, [](WireWriter& w) { w.WriteByte(42); }));
    peer.SendDatagram(Rc(ResponseCodes::RC_CS_MESSAGE, [](WireWriter& w) {
        w.WriteShort(2);
        w.WriteByte(43);
    }));
    Sync();
    peer.SendStream(Frame(Rc(ResponseCodes::RC_SC_MESSAGE_STABLE, [](WireWriter& w) { w.WriteByte(44); })));
    Sync(true);
    // Byte 43 is missing: it came as client traffic, which only a host takes.
    EXPECT_EQ(events, (std::vector<std::string>{"message from host byte 42", "message from host byte 44"}));

    // The host change makes this client host: it addresses one player or everyone.
    events.clear();
    peer.SendDatagram(Rc(ResponseCodes::RC_HOST_INFO, [](WireWriter& w) {
        w.WriteShort(1);
        w.WriteInt(0);
        w.WriteByte(0);
    }));
    // The new host id, 1, is this client's own, so its role changes without a new handshake.
    Sync();
    EXPECT_TRUE(relay->isServer());
    EXPECT_EQ(events, (std::vector<std::string>{"host 1 changed"}));
    relay->RelayBegin(false, 2);
    relay->WriteByte(9);
    relay->RelayEnd();
    // 0xFFFF stands for everyone and chooses the broadcast code; any single id is written in front
    // of the payload instead.
    relay->RelayBegin(false, 0xFFFF);
    relay->WriteByte(10);
    relay->RelayEnd();
    auto one = peer.NextDatagram();
    auto all = peer.NextDatagram();
    ASSERT_TRUE(one && all);
    EXPECT_EQ(one->method(), MethodCodes::CR_SC_RELAY);
    EXPECT_EQ(one->payload().ReadShort(), 2);
    EXPECT_EQ(all->method(), MethodCodes::CR_SC_BROADCAST);
    // 9 + 1: a broadcast carries no receiver id.
    EXPECT_EQ(all->bytes.size(), 10u);

    // As host: its own copy (RC_SC_MESSAGE) is ignored, a client's message names its sender.
    events.clear();
    peer.SendDatagram(Rc(ResponseCodes::RC_SC_MESSAGE, [](WireWriter& w) { w.WriteByte(9); }));
    peer.SendDatagram(Rc(ResponseCodes::RC_CS_MESSAGE, [](WireWriter& w) {
        w.WriteShort(2);
        w.WriteByte(45);
    }));
    Sync();
    EXPECT_EQ(events, (std::vector<std::string>{"message from 2 byte 45"}));
}

TEST_F(MyRelayTest, WrittenTextsAreFixedLengthAsciiAndMessagesStopAt2048Bytes) {
    Handshake(Confirmed(0, 1, 3, Room3()));
    relay->RelayBegin(false, 0);
    // Six bytes of UTF-8 but three characters. The length counts characters, and each one outside
    // ASCII becomes a question mark.
    relay->WriteString("\xD0\x94\xD0\xB0\xD0\xBD", 3);  // three Cyrillic letters
    relay->WriteString("abcdefghij", 4);
    relay->WriteString("ok", 4);
    relay->RelayEnd();
    auto m = peer.NextDatagram();
    ASSERT_TRUE(m);
    // The fields take 3 + 4 + 4 = 11 bytes: the second text is cut to "abcd", the third is filled
    // up with two zeros. The explicit 11 keeps those zeros, where a plain literal would end at the
    // first.
    EXPECT_EQ(std::string(m->bytes.begin() + 9, m->bytes.end()), std::string("???abcdok\0\0", 11));

    // Past the end of the 2048-byte buffer nothing is written; the message still goes out whole.
    relay->RelayBegin(true, 0);
    for (int i = 0; i < 600; ++i) relay->WriteInt(i);
    relay->RelayEnd();
    auto big = peer.NextFrame();
    ASSERT_TRUE(big);
    // The length and header take 13 bytes, which leaves 2035 for the payload; 508 ints use 2032 of
    // them and the remaining 3 cannot hold another.
    EXPECT_EQ(big->bytes.size() + 4, 13u + 508 * 4);  // the 509th int would pass 2048
    EXPECT_EQ(big->payload().ReadInt(), 0);
}

TEST_F(MyRelayTest, ShortReadsReturnZeroOrErrorAndLeaveTheCursor) {
    Handshake(Confirmed(0, 1, 3, Room3()));
    std::vector<std::string> seen;
    relay->onMessage = [&](MyRelay& r, const Player*) {
        // The payload is 4 + 2 + 4 + 4 = 14 bytes, fewer than the 48 asked for. The refused read
        // moves nothing, so the ReadInt after it still gets the first value.
        seen.push_back(r.ReadString(48));  // 10 bytes left
        seen.push_back(std::to_string(r.ReadInt()));
        seen.push_back(std::to_string(r.ReadShort()));
        seen.push_back(r.ReadString(8));
        seen.push_back(std::to_string(r.ReadInt()));  // 0 bytes left
        const Vector3 v = r.ReadVec3();
        seen.push_back(std::to_string(v.x + v.y + v.z));
    };
    peer.SendDatagram(Rc(ResponseCodes::RC_SC_MESSAGE, [](WireWriter& w) {
        w.WriteInt(0x01020304);
        w.WriteShort(7);
        w.WriteString("abc", 4);
        w.WriteString("\xD0\x94", 4);  // written as ASCII: '?'
    }));
    Sync();
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], "<Error>");
    EXPECT_EQ(seen[1], std::to_string(0x01020304));
    EXPECT_EQ(seen[2], "7");
    // The eight bytes hold both four-byte fields. Zeros at the end are cut off, while the one
    // between the two texts stays.
    EXPECT_EQ(seen[3], std::string("abc\0?", 5));
    EXPECT_EQ(seen[4], "0");
    EXPECT_EQ(seen[5], "0.000000");

    // ReadInt with 3 bytes left reads 0 and the bytes stay for a shorter read.
    seen.clear();
    relay->onMessage = [&](MyRelay& r, const Player*) {
        // Needs four bytes and finds three, so it gives 0 and takes none. A handler cannot tell
        // this 0 from one that was sent.
        seen.push_back(std::to_string(r.ReadInt()));
        seen.push_back(std::to_string(r.ReadShort()));
        seen.push_back(std::to_string(r.ReadByte()));
        seen.push_back(std::to_string(r.ReadByte()));
    };
    peer.SendDatagram(Rc(ResponseCodes::RC_SC_MESSAGE, [](WireWriter& w) {
        w.WriteShort(513);
        w.WriteByte(3);
    }));
    Sync();
    // The short and the byte come out intact after the failed int, and the last read finds nothing
    // left.
    EXPECT_EQ(seen, (std::vector<std::string>{"0", "513", "3", "0"}));
}

TEST_F(MyRelayTest, GameFinishedReportSendsTeamAndEveryMembersTotals) {
    Handshake(Confirmed(1, 0, 3, Room3()));
    relay->players()[0].kills = 3;
    relay->players()[0].deaths = 1;
    // Slot 15 is not in use in this room, which shows that the report covers all 16 slots and not
    // just the members.
    relay->players()[15].kills = 8;
    relay->GameFinished(-1);
    auto report = peer.NextFrame();
    ASSERT_TRUE(report);
    EXPECT_EQ(report->method(), MethodCodes::CR_GAME_FINISHED);
    EXPECT_EQ(report->token(), kAuth);
    // Header, two ints, the team byte, then kills and deaths for each of 16 slots: 9 + 4 + 4 + 1 +
    // 128 = 146.
    ASSERT_EQ(report->bytes.size(), 9u + 4 + 4 + 1 + 16 * 8);
    WireReader p = report->payload();
    EXPECT_EQ(p.ReadInt(), clock.NowMs());
    EXPECT_EQ(p.ReadInt(), 0);
    // A team of -1 goes out as the byte 0xFF.
    EXPECT_EQ(p.ReadByte(), 0xFF);
    EXPECT_EQ(p.ReadInt(), 3);
    EXPECT_EQ(p.ReadInt(), 1);
    // Slot 0 has just been read, so skipping 14 slots of 8 bytes leads to the kills of slot 15.
    p.SetCursor(p.cursor() + 14 * 8);
    EXPECT_EQ(p.ReadInt(), 8);
    relay->GameFinished(1);
    // The team byte follows the two leading ints, hence index 8.
    EXPECT_EQ(peer.NextFrame()->payload().data()[8], 1);
}

TEST_F(MyRelayTest, KeepaliveOnlyAfterMoreThan500MsWithoutSending) {
    Handshake(Confirmed(0, 1, 3, Room3()));
    // Every round waits exactly 500 ms and then sends, which starts the wait over. Ten rounds
    // cover 5000 ms without a keepalive.
    for (int i = 0; i < 10; ++i) {
        clock.Advance(500);
        relay->RelayBegin(false, 0);
        relay->WriteByte(1);
        relay->RelayEnd();
        relay->update();
        // The relay stays alive in the meantime.
        peer.SendDatagram(Rc(ResponseCodes::RC_KEEPALIVE));
    }
    Sync();
    for (const CrMessage& m : peer.PendingDatagrams()) EXPECT_EQ(m.method(), MethodCodes::CR_CS_RELAY);
    // Again exactly 500 ms since the last message, which is still not more than 500; the next
    // millisecond tips it.
    clock.Advance(500);
    relay->update();
    EXPECT_TRUE(peer.PendingDatagrams().empty());
    clock.Advance(1);
    relay->update();
    auto messages = peer.PendingDatagrams();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].method(), MethodCodes::CR_KEEPALIVE);
}

TEST_F(MyRelayTest, BatchedDatagramsWaitForFlushOrUpdateAndThenLeaveInOrder) {
    Handshake(Confirmed(0, 1, 3, Room3()));
    relay->BatchDatagrams = true;
    // Numbers the messages across the whole test, and `expected` follows it on the receiving side,
    // so a lost, doubled or swapped datagram shows at once.
    int next = 0;
    auto send = [&](int n) {
        for (int i = 0; i < n; ++i) {
            relay->RelayBegin(false, 0);
            relay->WriteShort(static_cast<uint16_t>(next++));
            relay->RelayEnd();
        }
    };
    int expected = 0;
    // Every datagram the relay has so far, in order, each its own datagram with its own number.
    auto arrived = [&](int n) {
        const uint64_t sentBefore = relay->messages_sent();
        for (int i = 0; i < n; ++i, ++expected) {
            auto m = peer.NextDatagram();
            ASSERT_TRUE(m) << "datagram " << expected;
            ASSERT_EQ(m->bytes.size(), 9u + 2u);
            EXPECT_EQ(m->method(), MethodCodes::CR_CS_RELAY);
            EXPECT_EQ(m->payload().ReadShort(), expected);
        }
        // Also checks that nothing beyond the n datagrams has left. The helper does not call
        // update, since that would release the waiting ones.
        EXPECT_FALSE(peer.NextDatagram(20));
        EXPECT_EQ(relay->messages_sent(), sentBefore);
    };
    // One way of letting waiting datagrams go: how many are written first, and the action that
    // releases them.
    struct Case {
        const char* what;
        int messages;
        std::function<void()> release;
    };
    const std::vector<Case> cases = {
        {"Flush", 10, [&] { relay->Flush(); }},
        {"update", 5, [&] { relay->update(); }},
        // A stream message goes after the datagrams written before it.
        {"a stream message", 3,
         [&] {
             relay->RelayBegin(true, 0);
             relay->WriteByte(7);
             relay->RelayEnd();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const uint64_t sentBefore = relay->messages_sent();
        send(c.messages);
        // Until the release, the messages are neither on the wire nor counted as sent.
        EXPECT_FALSE(peer.NextDatagram(20));
        EXPECT_EQ(relay->messages_sent(), sentBefore);
        c.release();
        // At least and not exactly, because the release can send a message of its own, as the
        // stream case does.
        EXPECT_GE(relay->messages_sent(), sentBefore + static_cast<uint64_t>(c.messages));
        arrived(c.messages);
    }
    // Left over from the stream case: `arrived` reads datagrams only, so the frame has been
    // waiting here.
    auto stable = peer.NextFrame();
    ASSERT_TRUE(stable);
    EXPECT_EQ(stable->method(), MethodCodes::CR_CS_RELAY_STABLE);

    // A full ring leaves at once: the whole rings now, the rest with the next flush.
    const int rings = 2;
    send(rings * CR_Message::MaxCount + 7);
    // No flush has been called yet. Two rings filled up and left on their own, and the 7 that
    // started a third one wait.
    arrived(rings * CR_Message::MaxCount);
    relay->Flush();
    arrived(7);

    // Leaving the room lets the waiting datagrams go before the socket closes.
    send(3);
    relay->disconnect();
    arrived(3);
    // The goodbye travels on the stream, apart from the three datagrams just checked.
    auto bye = peer.NextFrame();
    ASSERT_TRUE(bye);
    EXPECT_EQ(bye->method(), MethodCodes::CR_DISCONNECT);
}

TEST_F(MyRelayTest, LivenessCountsDatagramsOfFiveBytesOrMoreOnly) {
    Handshake(Confirmed(0, 1, 3, Room3()));
    clock.Advance(4000);
    peer.SendDatagram(Bytes{'K', 'X', 'O', 'T'});  // 4 bytes: not a sign of life
    Sync();
    clock.Advance(1000);
    peer.SendDatagram(Bytes{1, 2, 3, 4, 5});  // 5 bytes, wrong magic: alive
    Sync();
    // 6000 ms have now passed since the handshake, more than the 5000 ms limit, so only the
    // datagrams in between can have kept the link up.
    clock.Advance(1000);
    relay->update();
    EXPECT_TRUE(relay->connected());  // 1000 ms since the 5-byte datagram
    EXPECT_TRUE(events.empty());

    // Frames do not count either.
    clock.Advance(4000);
    // It is now 5000 ms since the last datagram, which the limit still allows. If the frame
    // counted as a sign of life, the extra millisecond below would not end the connection.
    Sync(true);
    clock.Advance(1);
    relay->update();
    EXPECT_FALSE(relay->connected());
    EXPECT_TRUE(relay->disconnected());
    EXPECT_EQ(events, (std::vector<std::string>{"disconnect DC_LOST_CONNECTION"}));

    // Disconnected: no keepalive, no request, no second timeout.
    peer.PendingDatagrams();
    clock.Advance(10000);
    relay->update();
    EXPECT_TRUE(peer.PendingDatagrams().empty());
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(MyRelayTest, ConnectingTimesOutWithTheLogLineWhenNobodyListens) {
    // An empty handler is allowed: the timeout still changes the state and writes its line.
    relay->onDisconnect = nullptr;
    Open();
    relay->update();
    // Accepting the stream is no answer, so the time runs from connect. 5000 ms is still within
    // the limit and 5001 is past it.
    clock.Advance(5000);
    relay->update();
    EXPECT_FALSE(relay->disconnected());
    clock.Advance(1);
    relay->update();
    EXPECT_TRUE(relay->disconnected());
    EXPECT_EQ(log.Count(LogLevel::Warning, "Disconnected. (timed out)"), 1);
}

TEST_F(MyRelayTest, StreamFramesJoinedOrSplitAreEachProcessedOnce) {
    Handshake(Confirmed(0, 1, 3, Room3()));
    auto transaction = [](uint16_t id, const std::string& item) {
        return Frame(Rc(ResponseCodes::RC_TRANSACTION, [&](WireWriter& w) {
            w.WriteShort(0);
            w.WriteShort(id);
            w.WriteString(item, 32);
        }));
    };
    Bytes two = transaction(0, "resurrect");
    Bytes second = transaction(2, "shield");
    // Both frames go out in one send, so a single read may hold the two of them.
    two.insert(two.end(), second.begin(), second.end());
    peer.SendStream(two);
    Sync(true);
    EXPECT_EQ(events, (std::vector<std::string>{"transaction 0 resurrect", "transaction 2 shield"}));

    events.clear();
    Bytes split = transaction(1, "boost");
    // Six bytes are the four of the length and two of the magic: the client may know how long the
    // frame is but cannot process it yet.
    peer.SendStream(Bytes(split.begin(), split.begin() + 6));
    Sync();  // a datagram: the stream's half frame stays held
    // Repeated updates must neither process the half frame nor throw it away.
    for (int i = 0; i < 20; ++i) relay->update();
    EXPECT_TRUE(events.empty());
    peer.SendStream(Bytes(split.begin() + 6, split.end()));
    Sync(true);
    EXPECT_EQ(events, (std::vector<std::string>{"transaction 1 boost"}));
}

TEST_F(MyRelayTest, BrokenFramingDropsTheHeldBytesAndTheStreamGoesOn) {
    Handshake(Confirmed(0, 1, 3, Room3()));
    struct Case {
        const char* what;
        int32_t length;
        int32_t magic;
    };
    // The smallest frame is 9 bytes: length, magic and code, with the length counting itself. 8 is
    // therefore one too few, 8193 is refused as too long, and the last case has a fitting length
    // and only the magic wrong.
    for (const Case& c :
         {Case{"short length", 8, RelayWire::MAGIC_i32}, Case{"long length", 8193, RelayWire::MAGIC_i32},
          Case{"negative length", -1, RelayWire::MAGIC_i32}, Case{"wrong magic", 9, 0x11223344}}) {
        SCOPED_TRACE(c.what);
        // Keeps the lines of the case before from satisfying the checks of this one.
        log.Clear();
        Bytes bad(9);
        RelayWire::PutI32(bad.data(), c.length);
        RelayWire::PutI32(bad.data() + 4, c.magic);
        bad[8] = static_cast<uint8_t>(ResponseCodes::RC_KEEPALIVE);
        peer.SendStream(bad);
        ASSERT_TRUE(PumpUntil([&] { return log.Has("Bad alignment on TCP."); }));
        EXPECT_EQ(log.CountContaining("-> [ti/tl: 0/"), 1);
        Sync(true);  // the next frame parses from a clean buffer
    }
}

TEST_F(MyRelayTest, PlayerIdsPastTheTableAreDroppedWithTheErrorLine) {
    Handshake(Confirmed(1, 0, 3, Room3()));
    peer.SendDatagram(Rc(ResponseCodes::RC_CS_MESSAGE, [](WireWriter& w) {
        // The table's last id is 15, so 16 is the first one outside it.
        w.WriteShort(16);
        w.WriteByte(1);
    }));
    peer.SendDatagram(Rc(ResponseCodes::RC_HOST_INFO, [](WireWriter& w) {
        w.WriteShort(0xFFFF);
        w.WriteInt(0);
        w.WriteByte(0);
    }));
    peer.SendDatagram(Rc(ResponseCodes::RC_TRANSACTION, [](WireWriter& w) {
        w.WriteShort(0);
        w.WriteShort(300);
        w.WriteString("resurrect", 32);
    }));
    peer.SendDatagram(Confirmed(0, 20, 1, {{true, 0, 0, "X"}}, 5));
    Sync();
    EXPECT_TRUE(events.empty());
    // Each message fails alone with one error line naming its code, and the ones behind it are
    // still read.
    EXPECT_EQ(log.Count(LogLevel::Error, "An error occured while processing a RC_CS_MESSAGE packet:"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "An error occured while processing a RC_HOST_INFO packet:"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "An error occured while processing a RC_TRANSACTION packet:"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "An error occured while processing a RC_CONNECT_CONFIRMED packet:"),
              1);
    EXPECT_EQ(log.CountContaining("player id 65535 is outside the member table"), 1);
    // State changed before the error stays changed: the host flag was read first.
    EXPECT_FALSE(relay->isServer());
    // The id 20 was refused before it could replace the local player.
    EXPECT_EQ(relay->local_player()->id, 0);
}

TEST_F(MyRelayTest, ShortUnknownAndFailingMessagesAreHandledAsDocumented) {
    Handshake(Confirmed(0, 1, 3, Room3()));
    // Below the minimum payload: ignored without a word.
    peer.SendDatagram(Rc(ResponseCodes::RC_GAME_FINISHED, [](WireWriter& w) { w.WriteInt(1); }));
    // One byte, where the full message further down has two, so it is too short to disconnect
    // anyone.
    peer.SendDatagram(Rc(ResponseCodes::RC_DISCONNECTED, [](WireWriter& w) { w.WriteByte(3); }));
    peer.SendDatagram(Rc(static_cast<ResponseCodes>(42)));
    peer.SendDatagram(Rc(ResponseCodes::RC_SC_MESSAGE_CHUNK));
    Sync();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(relay->game_ended());
    EXPECT_TRUE(relay->connected());
    // A code without a name is printed as its number, a known one without a handler by its name.
    EXPECT_EQ(log.Count("Unhandled relay code: 42"), 1);
    EXPECT_EQ(log.Count("Unhandled relay code: RC_SC_MESSAGE_CHUNK"), 1);

    // A throwing handler costs only its own message.
    relay->onMessage = [](MyRelay&, const Player*) { throw std::runtime_error("handler failed"); };
    peer.SendDatagram(Rc(ResponseCodes::RC_SC_MESSAGE));
    peer.SendDatagram(Rc(ResponseCodes::RC_DISCONNECTED, [](WireWriter& w) {
        w.WriteByte(3);
        w.WriteByte(0);
    }));
    // The marker comes after the disconnect, so the relay has to go on reading its datagrams once
    // it was kicked.
    Sync();
    // Two lines for one failure: which message was being processed, then the text of the
    // exception.
    EXPECT_EQ(log.Count(LogLevel::Error, "An error occured while processing a RC_SC_MESSAGE packet:"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "handler failed"), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"disconnect DC_KICKED"}));
    EXPECT_TRUE(relay->disconnected());
}

TEST_F(MyRelayTest, DisconnectSendsOnTheStreamAndDropsTheDatagramSocket) {
    Handshake(Confirmed(0, 1, 3, Room3()));
    relay->disconnect();
    auto bye = peer.NextFrame();
    ASSERT_TRUE(bye);
    EXPECT_EQ(bye->method(), MethodCodes::CR_DISCONNECT);
    EXPECT_EQ(bye->token(), kAuth);
    EXPECT_TRUE(relay->disconnected());
    // The datagram socket is gone, so the send ends in an error line and does not throw.
    relay->RelayBegin(false, 0);
    relay->RelayEnd();
    EXPECT_EQ(log.Count(LogLevel::Error, "Couldn't send anything due to missing datagram socket."), 1);
    relay->disconnect();  // only while connected
    EXPECT_FALSE(peer.NextFrame(50));
}

TEST_F(MyRelayTest, ReconnectAfterALostLinkStartsAFreshHandshakeInsideTheCallback) {
    Handshake(Confirmed(0, 1, 3, Room3()));
    int reconnects = 0;
    relay->onDisconnect = [&](MyRelay& r, DisconnectReasons reason) {
        // The counter allows one reconnect only. The callback runs inside update, so the relay has
        // to cope with its sockets and table being replaced while it is still processing a
        // message.
        if (reason == DisconnectReasons::DC_LOST_CONNECTION && reconnects++ == 0) r.reconnect();
    };
    peer.SendDatagram(Rc(ResponseCodes::RC_DISCONNECTED, [](WireWriter& w) {
        w.WriteByte(0);
        w.WriteByte(0);
    }));
    // Datagrams queued behind the disconnect belong to the old socket and are never read.
    peer.SendDatagram(Rc(ResponseCodes::RC_INFO));
    ASSERT_TRUE(PumpUntil([&] { return reconnects == 1; }));
    EXPECT_FALSE(relay->connected());
    // Neither connected nor disconnected: the relay is connecting again, with no local player and
    // an empty table.
    EXPECT_FALSE(relay->disconnected());
    EXPECT_EQ(relay->local_player(), nullptr);
    EXPECT_FALSE(relay->players()[0].enabled);
    clock.Advance(101);
    relay->update();
    auto request = peer.NextDatagram();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method(), MethodCodes::CR_CONNECT_REQUEST);
    // The session token went with the old connection, so the header carries the connect token
    // again.
    EXPECT_EQ(request->token(), kMaster);
}

TEST_F(MyRelayTest, WithoutAStreamTheConfirmGoesAsADatagramBehindFourZeroBytes) {
    ScriptedRelay udpOnly(RelayStream::Absent);
    relay->connect("127.0.0.1", udpOnly.port(), kMaster);
    // The refusal is seen at once or by the next update; the datagram connect goes on meanwhile.
    ASSERT_TRUE(PumpUntil(
        [&] { return log.CountContaining("Couldn't connect the relay stream to '127.0.0.1'") == 1; }));
    EXPECT_FALSE(relay->stream_connecting());
    // Takes the first request off the queue, so the next raw datagram can be taken for the
    // confirm. The clock stands still, so no further request follows.
    ASSERT_TRUE(udpOnly.NextDatagram());
    udpOnly.SendDatagram(Rc(ResponseCodes::RC_CONNECT_RESPONSE, [](WireWriter& w) {
        w.WriteInt(0);
        w.WriteInt(1);
    }));
    std::optional<Bytes> confirm;
    ASSERT_TRUE(PumpUntil([&] { return (confirm = udpOnly.NextRawDatagram(1)).has_value(); }));
    // Four zero bytes where a frame has its length, then the 9-byte header and two ints.
    ASSERT_EQ(confirm->size(), 4u + 9 + 8);
    EXPECT_EQ(RelayWire::GetI32(confirm->data()), 0);
    EXPECT_EQ(RelayWire::GetI32(confirm->data() + 4), RelayWire::MAGIC_i32);
    // Index 12 is the method: 4 zero bytes, 4 of magic and 4 of token come before it.
    EXPECT_EQ((*confirm)[12], static_cast<uint8_t>(MethodCodes::CR_CONNECT_CONFIRM));
}

TEST_F(MyRelayTest, Ipv4ModeTakesTheDottedQuadOutOfAnIpv6Text) {
    relay->UseIPv4 = true;
    relay->connect("::ffff:127.0.0.1", peer.port(), kMaster);
    relay->update();
    EXPECT_TRUE(peer.NextDatagram());
    EXPECT_TRUE(peer.AcceptStream());

    // "::1" contains no dotted quad, so the address comes out empty, which is the '' in the log
    // line.
    MyRelay noAddress(&clock);
    noAddress.UseIPv4 = true;
    noAddress.connect("::1", peer.port(), kMaster);
    EXPECT_EQ(log.CountContaining("Couldn't connect the relay datagram socket to '' port"), 1);
}

TEST_F(MyRelayTest, AReconnectNamesTheLastSessionsTokenAndAFreshConnectNamesNone) {
    Handshake(Confirmed(0, 1, 3, Room3()));
    auto nextRequest = [&]() -> std::optional<CrMessage> {
        // Clears requests sent earlier, then passes the 100 ms interval, so that the datagram read
        // next belongs to the current connection.
        peer.PendingDatagrams();
        clock.Advance(101);
        relay->update();
        auto request = peer.NextDatagram();
        if (request) {
            EXPECT_EQ(request->method(), MethodCodes::CR_CONNECT_REQUEST);
        }
        return request;
    };
    // Twice: a link cut again before the relay answered still names the same session.
    for (int i = 0; i < 2; ++i) {
        relay->reconnect();
        auto request = nextRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->token(), kMaster);  // the header still carries the room ticket
        // Four bytes more than a first request: the token of the last confirmed session follows
        // the usual int. The second round shows that an unanswered reconnect does not erase it.
        ASSERT_EQ(request->bytes.size(), 13u + 4);
        WireReader p = request->payload();
        EXPECT_LE(p.ReadInt(), 999);
        EXPECT_EQ(p.ReadInt(), kAuth);
    }
    // A plain connect forgets the old session, even to the same address with the same token, so
    // the request is back to 13 bytes.
    relay->connect("127.0.0.1", peer.port(), kMaster);
    auto fresh = nextRequest();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->bytes.size(), 13u);
}

TEST_F(MyRelayTest, AStreamConnectWithNoAnswerHoldsUpNeitherConnectNorUpdate) {
    ScriptedRelay silent(RelayStream::Silent);
    relay->connect("127.0.0.1", silent.port(), kMaster);
    // A connect that waited would have returned with the stream connected or given up.
    EXPECT_TRUE(relay->stream_connecting());
    relay->update();
    EXPECT_TRUE(relay->stream_connecting());
    // Answers one request as the relay would. The value differs from call to call but is not
    // checked.
    auto answer = [&](int32_t v) {
        auto request = silent.NextDatagram();
        ASSERT_TRUE(request);
        ASSERT_EQ(request->method(), MethodCodes::CR_CONNECT_REQUEST);
        silent.SendDatagram(Rc(ResponseCodes::RC_CONNECT_RESPONSE, [v](WireWriter& w) {
            w.WriteInt(0);
            w.WriteInt(v);
        }));
    };
    // The handshake goes on by datagram; the confirm waits in the pending stream's queue.
    answer(1);
    // The stream still counts as pending, so the confirm must stay in its queue and not slip out
    // as a datagram.
    for (int i = 0; i < 50; ++i) relay->update();
    EXPECT_TRUE(silent.PendingDatagrams().empty());
    EXPECT_TRUE(relay->stream_connecting());

    // Past TcpConnectTimeout the stream is given up as a failed connect: the confirm goes by datagram.
    clock.Advance(relay->TcpConnectTimeout);
    relay->update();
    EXPECT_TRUE(relay->stream_connecting());
    clock.Advance(1);
    relay->update();
    EXPECT_FALSE(relay->stream_connecting());
    EXPECT_EQ(log.CountContaining("Couldn't connect the relay stream to '127.0.0.1' port " +
                                  std::to_string(silent.port()) + ": connection timed out"),
              1);
    // The client has gone on sending requests, so there is one to answer, and this time no stream
    // stands in the way of the confirm.
    answer(2);
    std::optional<Bytes> confirm;
    // Requests sent meanwhile may come first.
    ASSERT_TRUE(PumpUntil([&] {
        confirm = silent.NextRawDatagram(1);
        // 21 bytes mark the confirm, as a request without an old session has 13.
        return confirm && confirm->size() == 4u + 9 + 8;
    }));
    EXPECT_EQ((*confirm)[12], static_cast<uint8_t>(MethodCodes::CR_CONNECT_CONFIRM));
    // The confirmation is accepted as a datagram too, so a client without a stream can still join.
    silent.SendDatagram(Confirmed(0, 1, 3, Room3()));
    ASSERT_TRUE(PumpUntil([&] { return relay->connected(); }));

    // A lost link reconnected from inside update: update returns with the new stream still pending,
    // and the next step asks the relay for the old slot.
    relay->onDisconnect = [](MyRelay& r, DisconnectReasons) { r.reconnect(); };
    silent.SendDatagram(Rc(ResponseCodes::RC_DISCONNECTED, [](WireWriter& w) {
        w.WriteByte(0);
        w.WriteByte(0);
    }));
    ASSERT_TRUE(PumpUntil([&] { return !relay->connected(); }));
    EXPECT_TRUE(relay->stream_connecting());
    // Clears datagrams of the former connection, so the next one read is the reconnect's request.
    silent.PendingDatagrams();
    clock.Advance(101);
    relay->update();
    auto request = silent.NextDatagram();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method(), MethodCodes::CR_CONNECT_REQUEST);
    ASSERT_EQ(request->bytes.size(), 13u + 4);
    // Offset 13 lies behind the header and the first int, where the old session's token is
    // carried.
    EXPECT_EQ(RelayWire::GetI32(request->bytes.data() + 13), kAuth);
}

}  // namespace
