/*
 * Pins the byte format of WireWriter and WireReader, and the lookup functions in RelayWire,
 * against literal expected values. The writer tests fill small stack arrays and then check both
 * the bytes and the cursor, so an error in either shows up. The round trip hands the written
 * length to a reader and must take the fields back in the order they were written.
 */
#include "relay_net/RelayProtocol.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// Returns the raw bytes, padding NULs included; length must not exceed the 64-byte buffer.
std::string Written(std::string_view text, size_t length) {
    std::array<uint8_t, 64> buffer{};
    WireWriter w(buffer.data(), buffer.size());
    w.WriteString(text, length);
    EXPECT_EQ(w.cursor(), length);
    return std::string(reinterpret_cast<char*>(buffer.data()), length);
}

TEST(RelayProtocolTest, WriteStringIsAsciiOfExactlyTheGivenLength) {
    struct Case {
        std::string_view text;
        size_t length;
        // Owns its bytes with an explicit size, because some expected values contain NULs that a
        // plain C string would cut off.
        std::string expected;
    } cases[] = {
        {"\xD0\x98\xD0\xB2\xD0\xB0", 3, "???"},  // three Cyrillic letters
        {"abcdefghij", 4, "abcd"},
        {"ab", 4, std::string("ab\0\0", 4)},
        {"\xF0\x9F\x98\x80z", 2, "?z"},  // one character outside the BMP
        {"\xFFx", 2, "?x"},              // a stray byte counts as one character
        {"", 2, std::string(2, '\0')},
    };
    for (const Case& c : cases) EXPECT_EQ(Written(c.text, c.length), c.expected) << c.text;
}

TEST(RelayProtocolTest, NothingIsWrittenPastTheBuffer) {
    std::array<uint8_t, 6> buffer{};
    WireWriter w(buffer.data(), buffer.size());
    w.WriteInt(1);
    // Four bytes are used and two remain, so the cursor stays at 4 and the short below still fits,
    // at offsets 4 and 5.
    w.WriteInt(2);  // does not fit: not written at all
    w.WriteShort(3);
    w.WriteByte(4);
    w.WriteString("xy", 2);
    EXPECT_EQ(w.cursor(), 6u);
    EXPECT_EQ(buffer[4], 3);
}

TEST(RelayProtocolTest, ReadBackIsLittleEndianAndStringsDropTrailingNuls) {
    std::array<uint8_t, 128> buffer{};
    WireWriter w(buffer.data(), buffer.size());
    w.WriteShort(0xBEEF);
    w.WriteInt(-2);
    w.WriteFloat(1.5f);
    w.WriteVec3({1, 2, 3});
    w.WriteQuat({0, 0, 0, 1});
    w.WriteString("name", 8);
    // 0xC3 opens a two-byte sequence but a NUL follows, so it is the cut one; the NULs at the end
    // are dropped.
    const uint8_t utf8[] = {0xD0, 0x94, 'a', 0xC3, 0x00, 0x00};
    w.WriteBytes(utf8, sizeof(utf8));
    EXPECT_EQ(buffer[0], 0xEF);
    EXPECT_EQ(buffer[1], 0xBE);

    // Bounded by the written length, not the array size, so that remaining() can reach zero below.
    WireReader r(buffer.data(), w.cursor());
    EXPECT_EQ(r.ReadShort(), 0xBEEF);
    EXPECT_EQ(r.ReadInt(), -2);
    EXPECT_EQ(r.ReadFloat(), 1.5f);
    Vector3 v = r.ReadVec3();
    EXPECT_EQ(v.z, 3);
    EXPECT_EQ(r.ReadQuat().w, 1);
    EXPECT_EQ(r.ReadString(8), "name");
    // Valid UTF-8 passes; a cut sequence becomes U+FFFD.
    EXPECT_EQ(r.ReadString(sizeof(utf8)),
              "\xD0\x94"
              "a\xEF\xBF\xBD");
    EXPECT_EQ(r.remaining(), 0u);
    // With nothing left, asking for one byte gives the error text, while asking for none still
    // succeeds.
    EXPECT_EQ(r.ReadString(1), "<Error>");
    EXPECT_EQ(r.ReadString(0), "");
}

TEST(RelayProtocolTest, ChannelsMinimaAndNamesFollowTheCodes) {
    for (int code = 0; code <= 14; ++code) {
        const bool datagram = code == 1 || code == 3 || code == 4 || code == 7 || code == 10;
        EXPECT_EQ(RelayWire::UsesStream(static_cast<MethodCodes>(code)), !datagram) << code;
    }
    // Indexed by response code: code 1 needs at least 8 bytes. Zero is a real minimum, distinct
    // from -1, which code 15 past the table also gives.
    const int minima[] = {-1, 8, 7, 0, 0, 0, -1, 2, 2, -1, 2, 7, 4, 9, 36};
    for (int code = 0; code <= 14; ++code)
        EXPECT_EQ(RelayWire::MinPayload(static_cast<ResponseCodes>(code)), minima[code]);
    EXPECT_EQ(RelayWire::MinPayload(static_cast<ResponseCodes>(15)), -1);
    EXPECT_EQ(RelayWire::Name(ResponseCodes::RC_TRANSACTION), "RC_TRANSACTION");
    // A value with no name comes back as its decimal number.
    EXPECT_EQ(RelayWire::Name(static_cast<ResponseCodes>(200)), "200");
    EXPECT_EQ(RelayWire::Name(MethodCodes::CR_GAME_FINISHED), "CR_GAME_FINISHED");
    EXPECT_EQ(RelayWire::Name(DisconnectReasons::DC_KICKED), "DC_KICKED");
}

}  // namespace
