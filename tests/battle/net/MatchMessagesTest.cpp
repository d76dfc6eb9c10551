// The match messages on their own: every record written and read back in both directions with its exact
// size, and every way a received message is refused.
#include "MessageText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace NetTest {
namespace {

// A set bit n means slot n is taken. Slot 3 is the nearest one that is within 0-15 and yet not in
// the room, and the refusal table uses it to tell those two reasons apart.
constexpr uint16_t kRoom = 0b0111;  // slots 0, 1 and 2
// The source decides which records are acceptable, so the same bytes can be read from one sender
// and refused from the other.
constexpr MessageSource kFromHost{true, 0, kRoom};
constexpr MessageSource kFromClient1{false, 1, kRoom};

// Nine floats, 36 bytes, which with the id byte and the four-byte player make the 41 bytes
// expected of a Control. The values print exactly under {:g}, so comparing texts compares the
// floats.
RobotTransform Moving() { return {{1, 0, 2.5f}, {0.5f, 0, -1}, 90, 10, 45}; }

struct RoundTrip {
    MatchMessage message;
    MessageSource source;
    size_t size;  // the id byte included
};

TEST(MatchMessagesTest, EveryRecordReadsBackAsWrittenAtItsSize) {
    // Sizes are written out by hand so that a changed layout fails here even if writer and reader
    // change together. The sums follow the layout: id, then four bytes per number, and for a text
    // four bytes of length plus its characters, so "UNIT_0" takes 4 + 6. Create and Shot have a
    // different record for each direction. A rocket target of -1 is accepted, unlike a player of
    // -1 in a Death.
    const std::vector<RoundTrip> cases = {
        {PingMessage{1, 123456}, kFromClient1, 9},
        {PingMessage{0, -5}, kFromHost, 9},
        {PongMessage{77}, kFromHost, 5},
        {PongMessage{77}, kFromClient1, 5},
        {CreateRequestMessage{1, 1, "UNIT_0", 2}, kFromClient1, 1 + 4 + 4 + 4 + 6 + 4},
        {CreateMessage{2, 0, "BOT_3", 4, 3, "Berserker", 2.5f}, kFromHost,
         1 + 4 + 4 + 4 + 5 + 4 + 4 + 4 + 9 + 4},
        {SpawnMessage{1, 3}, kFromHost, 9},
        {ControlMessage{1, Moving()}, kFromClient1, 41},
        {ControlMessage{2, Moving()}, kFromHost, 41},
        {ShotRequestMessage{1, 2, {1, 2, 3}}, kFromClient1, 21},
        {ShotMessage{1, 2, 20, 80}, kFromHost, 17},
        {OnlyDamageMessage{2, 0, 35.5f, -1}, kFromHost, 17},
        {SpawnRocketMessage{1, -1, 270}, kFromClient1, 13},
        {SpawnRocketMessage{2, 0, 10}, kFromHost, 13},
        {AccelerationMessage{1}, kFromClient1, 5},
        {GameInfoMessage{120.5f, 2, 0, 3, 1, -1}, kFromHost, 25},
        {DeathMessage{2, 2}, kFromHost, 9},
        {ServerRobotInfoMessage{2, 55, 1, 0}, kFromHost, 17},
    };
    for (const RoundTrip& c : cases) {
        const std::vector<uint8_t> bytes = Encode(c.message);
        SCOPED_TRACE(Describe(c.message));
        EXPECT_EQ(bytes.size(), c.size);
        std::string dropped;
        // The source must match the record's direction and, for a client, its own player number;
        // otherwise the parse is refused before any field can be compared.
        const std::optional<MatchMessage> read = ParseMatchMessage(bytes, c.source, &dropped);
        ASSERT_TRUE(read) << dropped;
        // Checks that the same alternative of the variant came back, since two records can share
        // the first word of their text.
        EXPECT_EQ(read->index(), c.message.index());
        EXPECT_EQ(Describe(*read), Describe(c.message));
        // Every shorter piece of it is refused, as too short.
        for (size_t n = 1; n < bytes.size(); ++n) {
            // The cuts start at one byte because an empty message is refused for another reason.
            // For a nine-byte Ping they run from 1 to 8, and for a Create some of them fall inside
            // the text, where the length still promises more characters than are left.
            std::string why;
            EXPECT_FALSE(ParseMatchMessage(std::span(bytes.data(), n), c.source, &why)) << n;
            EXPECT_NE(why.find("too short"), std::string::npos) << why;
        }
        // Bytes past the layout are not read.
        std::vector<uint8_t> longer = bytes;
        // The padding is not zero, so a reader that took it for a further field would not see a
        // harmless default.
        longer.insert(longer.end(), {9, 9, 9});
        ASSERT_TRUE(ParseMatchMessage(longer, c.source));
    }
}

TEST(MatchMessagesTest, FieldsAreLittleEndianAndATextIsItsLengthAndItsCharacters) {
    // 258 is 0x0102, so its two low bytes differ and show the byte order: 2, 1, 0, 0. The skin of
    // -1 goes as four bytes of 255.
    const std::vector<uint8_t> bytes = Encode(CreateRequestMessage{1, 258, "UNIT_0", -1});
    // In order: id 2, player 1, team 258, text length 6, the six characters without a terminator,
    // skin -1; 23 bytes in all.
    const std::vector<uint8_t> expected = {2, 1,   0,   0,   0,   2,   1,   0,   0,   6,   0,  0,
                                           0, 'U', 'N', 'I', 'T', '_', '0', 255, 255, 255, 255};
    EXPECT_EQ(bytes, expected);
}

TEST(MatchMessagesTest, ATextCountsCharactersWritesThemAsAsciiAndIsCutAtItsLimit) {
    // Cyrillic letters are two bytes each and go as one '?' each.
    const std::vector<uint8_t> bytes = Encode(CreateMessage{1, 0, "BOT_1", 0, 0, "Иван", 0});
    const std::optional<MatchMessage> read = ParseMatchMessage(bytes, kFromHost);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::get<CreateMessage>(*read).playerName, "????");
    // The length is 4 although the string holds 8 bytes, so it agrees with the four '?' that are
    // written.
    EXPECT_EQ(WireTextLength("Иван"), 4);
    EXPECT_EQ(WireTextLength("a\xC3"), 2);  // a cut sequence is one character per byte

    // The writer has to do the cutting: the reader refuses a length above the limit, so an uncut
    // name of 300 characters would lose the whole Create.
    const std::string longName(300, 'x');
    const std::optional<MatchMessage> cut =
        ParseMatchMessage(Encode(CreateMessage{1, 0, "BOT_1", 0, 0, longName, 0}), kFromHost);
    ASSERT_TRUE(cut);
    EXPECT_EQ(std::get<CreateMessage>(*cut).playerName, std::string(kMaxTextLength, 'x'));
}

TEST(MatchMessagesTest, TheModelWordIsSwappedEverywhereInTheName) {
    // The arguments are the name, the word to look for and the word to put in its place. A name
    // without the word comes back unchanged, as the third case shows.
    EXPECT_EQ(SwapModelWord("UNIT_0", "UNIT", "BOT"), "BOT_0");
    EXPECT_EQ(SwapModelWord("BOT_2", "BOT", "UNIT"), "UNIT_2");
    EXPECT_EQ(SwapModelWord("BOT_1", "UNIT", "BOT"), "BOT_1");
    EXPECT_EQ(SwapModelWord("UNIT_UNIT", "UNIT", "BOT"), "BOT_BOT");
}

// Overwrites one four-byte field in a copy, so the caller's message can serve several rows. The
// offset counts the id byte: in a Death the two players are at 1 and 5, and in a client's Create
// the text length is at 9, after player and team. Nothing checks that at + 4 stays within the
// bytes.
std::vector<uint8_t> With(std::vector<uint8_t> bytes, size_t at, int32_t value) {
    RelayWire::PutI32(bytes.data() + at, value);
    return bytes;
}

struct Refused {
    const char* name;
    std::vector<uint8_t> bytes;
    MessageSource source;
    const char* reason;  // the exact line
};

TEST(MatchMessagesTest, WhatCannotBeTrustedIsDroppedWithOneSentence) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A valid message from the host, nine bytes long; the rows below spoil one thing each, so the
    // reason given can come from that thing alone.
    const std::vector<uint8_t> death = Encode(DeathMessage{1, 2});
    // Player 1 matches the client that sends it, so the sender check passes and the text length is
    // what gets refused.
    const std::vector<uint8_t> text = Encode(CreateRequestMessage{1, 1, "UNIT_0", 0});
    // Some rows sit right beside another rule. Control for player 2 names a slot that is in the
    // room, so it fails just for not being the sender. A text length of 100 is within 0-128, but
    // 10 bytes follow it, so the message is too short rather than the length out of range.
    const std::vector<Refused> cases = {
        {"empty", {}, kFromHost, "Match message dropped: it is empty"},
        {"an id past the catalogue",
         {12, 0, 0, 0, 0},
         kFromHost,
         "Match message dropped: unknown id 12 from the host"},
        {"an id far past it", {255}, kFromClient1, "Match message dropped: unknown id 255 from player 1"},
        {"a host's verdict from a client", death, kFromClient1,
         "Match message dropped: Death from player 1 is not a message it sends"},
        {"the host's game information from a client", Encode(GameInfoMessage{}), kFromClient1,
         "Match message dropped: GameInfo from player 1 is not a message it sends"},
        {"a spawn from a client", Encode(SpawnMessage{1, 0}), kFromClient1,
         "Match message dropped: Spawn from player 1 is not a message it sends"},
        {"short", std::vector<uint8_t>(death.begin(), death.end() - 1), kFromHost,
         "Match message dropped: Death from the host is too short: 7 bytes after the id"},
        {"a player past the slots", With(death, 1, 16), kFromHost,
         "Match message dropped: Death from the host names player 16, outside 0-15"},
        {"a negative player", With(death, 5, -1), kFromHost,
         "Match message dropped: Death from the host names player -1, outside 0-15"},
        {"a slot not in the room", With(death, 1, 3), kFromHost,
         "Match message dropped: Death from the host names player 3, who is not in the room"},
        {"a rocket target past the slots", Encode(SpawnRocketMessage{2, 20, 0}), kFromHost,
         "Match message dropped: SpawnRocket from the host names player 20, outside 0-15"},
        {"a client speaking for another robot", Encode(ControlMessage{2, Moving()}), kFromClient1,
         "Match message dropped: Control from player 1 names player 2 in place of its sender"},
        {"a client shooting for another robot", Encode(ShotRequestMessage{0, 2, {}}), kFromClient1,
         "Match message dropped: Shot from player 1 names player 0 in place of its sender"},
        {"not a number", Encode(ShotMessage{1, 2, nan, 10}), kFromHost,
         "Match message dropped: Shot from the host carries a number that is not finite (nan)"},
        {"an infinite position",
         Encode(ControlMessage{2, {{std::numeric_limits<float>::infinity(), 0, 0}, {}, 0, 0, 0}}), kFromHost,
         "Match message dropped: Control from the host carries a number that is not finite (inf)"},
        {"a phase past the end", Encode(GameInfoMessage{10, 4, 0, 0, 1, 0}), kFromHost,
         "Match message dropped: GameInfo from the host carries the match phase 4, outside 0-3"},
        {"a negative text", With(text, 9, -1), kFromClient1,
         "Match message dropped: Create from player 1 carries a text of -1 characters, outside 0-128"},
        {"a text past the limit", With(text, 9, 5000), kFromClient1,
         "Match message dropped: Create from player 1 carries a text of 5000 characters, outside 0-128"},
        {"a text past the message", With(text, 9, 100), kFromClient1,
         "Match message dropped: Create from player 1 is too short: 22 bytes after the id"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dropped;
        // The bytes are parsed twice: here with a string for the reason, and below without one,
        // since the reason is optional and leaving it out must not change the verdict.
        EXPECT_FALSE(ParseMatchMessage(c.bytes, c.source, &dropped));
        EXPECT_EQ(dropped, c.reason);
        EXPECT_FALSE(ParseMatchMessage(c.bytes, c.source));
    }
}

}  // namespace
}  // namespace NetTest
