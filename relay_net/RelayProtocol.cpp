/*
 * Turns values into relay wire bytes and back, and supplies the minimum payload sizes and
 * printable names of the message codes. Writer and reader each walk one cursor through a buffer
 * they do not own, and each primitive is checked against the space left before memory is touched,
 * so one that does not fit leaves the cursor in place. Nothing on the wire marks a value's type,
 * so reads must repeat the order and widths of the writes.
 */
#include "RelayProtocol.h"

#include <array>
#include <cstring>

namespace RelayWire {

// A lower bound, not an exact size: 0 accepts an empty payload, and -1 marks a code as unhandled,
// which covers RC_INFO, the two chunk codes and a byte outside the enumeration. Test for -1 before
// comparing with an unsigned size, where it would turn into the largest value.
int MinPayload(ResponseCodes code) {
    switch (code) {
        case ResponseCodes::RC_CONNECT_RESPONSE:
            return 8;
        case ResponseCodes::RC_CONNECT_CONFIRMED:
            return 7;
        case ResponseCodes::RC_KEEPALIVE:
        case ResponseCodes::RC_SC_MESSAGE:
        case ResponseCodes::RC_SC_MESSAGE_STABLE:
            return 0;
        case ResponseCodes::RC_CS_MESSAGE:
        case ResponseCodes::RC_CS_MESSAGE_STABLE:
        case ResponseCodes::RC_DISCONNECTED:
            return 2;
        case ResponseCodes::RC_HOST_INFO:
            return 7;
        case ResponseCodes::RC_PLAYER_CONNECTION:
            return 4;
        case ResponseCodes::RC_GAME_FINISHED:
            return 9;
        case ResponseCodes::RC_TRANSACTION:
            // The item name takes ItemNameSize (32) of these bytes, which leaves 4 for the rest.
            return 36;
        default:
            return -1;
    }
}

namespace {
// Indexed by the numeric code, so the order must match ResponseCodes. A new code needs the array
// size raised with it; a size larger than the list would leave null pointers that Name then turns
// into a std::string.
constexpr std::array<const char*, 15> kResponseNames = {"RC_INFO",
                                                        "RC_CONNECT_RESPONSE",
                                                        "RC_CONNECT_CONFIRMED",
                                                        "RC_KEEPALIVE",
                                                        "RC_SC_MESSAGE",
                                                        "RC_SC_MESSAGE_STABLE",
                                                        "RC_SC_MESSAGE_CHUNK",
                                                        "RC_CS_MESSAGE",
                                                        "RC_CS_MESSAGE_STABLE",
                                                        "RC_CS_MESSAGE_CHUNK",
                                                        "RC_DISCONNECTED",
                                                        "RC_HOST_INFO",
                                                        "RC_PLAYER_CONNECTION",
                                                        "RC_GAME_FINISHED",
                                                        "RC_TRANSACTION"};
constexpr std::array<const char*, 15> kMethodNames = {"CR_INFO",
                                                      "CR_CONNECT_REQUEST",
                                                      "CR_CONNECT_CONFIRM",
                                                      "CR_KEEPALIVE",
                                                      "CR_CS_RELAY",
                                                      "CR_CS_RELAY_STABLE",
                                                      "CR_CS_RELAY_CHUNK",
                                                      "CR_SC_RELAY",
                                                      "CR_SC_RELAY_STABLE",
                                                      "CR_SC_RELAY_CHUNK",
                                                      "CR_SC_BROADCAST",
                                                      "CR_SC_BROADCAST_STABLE",
                                                      "CR_SC_BROADCAST_CHUNK",
                                                      "CR_DISCONNECT",
                                                      "CR_GAME_FINISHED"};
constexpr std::array<const char*, 4> kReasonNames = {"DC_LOST_CONNECTION", "DC_GAME_ENDED",
                                                     "DC_ROOM_DESTROYED", "DC_KICKED"};
}  // namespace

// The bounds check allows a raw byte cast to the enum: 13 gives "RC_GAME_FINISHED", 15 gives "15".
std::string Name(ResponseCodes code) {
    auto i = static_cast<size_t>(code);
    return i < kResponseNames.size() ? kResponseNames[i] : std::to_string(i);
}
std::string Name(MethodCodes code) {
    auto i = static_cast<size_t>(code);
    return i < kMethodNames.size() ? kMethodNames[i] : std::to_string(i);
}
std::string Name(DisconnectReasons reason) {
    auto i = static_cast<size_t>(reason);
    return i < kReasonNames.size() ? kReasonNames[i] : std::to_string(i);
}

}  // namespace RelayWire

void WireWriter::WriteByte(uint8_t v) {
    if (!Fits(1)) return;
    data_[cursor_++] = v;
}

void WireWriter::WriteShort(uint16_t v) {
    if (!Fits(2)) return;
    RelayWire::PutU16(data_ + cursor_, v);
    cursor_ += 2;
}

void WireWriter::WriteInt(int32_t v) {
    if (!Fits(4)) return;
    RelayWire::PutI32(data_ + cursor_, v);
    cursor_ += 4;
}

void WireWriter::WriteFloat(float v) {
    uint32_t bits;
    // Copies the bit pattern, not the numeric value, so the float takes the byte order of WriteInt
    // and fractions survive.
    std::memcpy(&bits, &v, 4);
    WriteInt(static_cast<int32_t>(bits));
}

void WireWriter::WriteVec3(const Vector3& v) {
    WriteFloat(v.x);
    WriteFloat(v.y);
    WriteFloat(v.z);
}

void WireWriter::WriteQuat(const Quaternion& q) {
    WriteFloat(q.x);
    WriteFloat(q.y);
    // w goes last; ReadQuat relies on this order.
    WriteFloat(q.z);
    WriteFloat(q.w);
}

void WireWriter::WriteString(std::string_view text, size_t length) {
    // The whole field must fit even when the text is short, because the cursor moves by `length`
    // whatever the text holds.
    if (!Fits(length)) return;
    uint8_t* out = data_ + cursor_;
    // Clearing first supplies the padding. A text that fills the field has no terminating zero.
    std::memset(out, 0, length);
    // One output byte per character of the UTF-8 text; a malformed byte counts as one character.
    size_t written = 0;
    for (size_t i = 0; i < text.size() && written < length;) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t len = 1;
        // The lead byte tells how many bytes the character takes, so a multi-byte character costs
        // one '?' instead of several. With length 4, the bytes 61 C3 A9 become 61 3F 00 00.
        if (c >= 0xC0 && c < 0xE0)
            len = 2;
        else if (c >= 0xE0 && c < 0xF0)
            len = 3;
        else if (c >= 0xF0 && c < 0xF8)
            len = 4;
        if (len > 1) {
            bool ok = i + len <= text.size();
            for (size_t k = 1; ok && k < len; ++k)
                ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            // After a sequence cut short or broken by a wrong continuation byte, only the lead is
            // skipped, so the next byte is examined afresh.
            if (!ok) len = 1;
        }
        out[written++] = c < 0x80 ? c : static_cast<uint8_t>('?');
        i += len;
    }
    cursor_ += length;
}

void WireWriter::WriteBytes(const void* bytes, size_t size) {
    if (!Fits(size)) return;
    // memcpy must not get a null pointer even for zero bytes, and an empty source may have one.
    if (size > 0) std::memcpy(data_ + cursor_, bytes, size);
    cursor_ += size;
}

uint8_t WireReader::ReadByte() {
    if (remaining() < 1) return 0;
    return data_[cursor_++];
}

uint16_t WireReader::ReadShort() {
    if (remaining() < 2) return 0;
    uint16_t v = RelayWire::GetU16(data_ + cursor_);
    cursor_ += 2;
    return v;
}

int32_t WireReader::ReadInt() {
    if (remaining() < 4) return 0;
    int32_t v = RelayWire::GetI32(data_ + cursor_);
    cursor_ += 4;
    return v;
}

float WireReader::ReadFloat() {
    if (remaining() < 4) return 0;
    auto bits = static_cast<uint32_t>(ReadInt());
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

Vector3 WireReader::ReadVec3() {
    float x = ReadFloat();
    float y = ReadFloat();
    float z = ReadFloat();
    return {x, y, z};
}

Quaternion WireReader::ReadQuat() {
    float x = ReadFloat();
    float y = ReadFloat();
    float z = ReadFloat();
    float w = ReadFloat();
    return {x, y, z, w};
}

std::string WireReader::ReadString(size_t length) {
    if (remaining() < length) return "<Error>";
    const uint8_t* p = data_ + cursor_;
    // Moves past the whole field before decoding, so malformed text cannot shift the fields after
    // it.
    cursor_ += length;
    // Only zeros at the end count as padding; one between characters stays in the result.
    size_t end = length;
    while (end > 0 && p[end - 1] == 0) --end;
    std::string out;
    out.reserve(end);
    for (size_t i = 0; i < end;) {
        const uint8_t c = p[i];
        // Stays 0 for a byte that cannot start a character: a continuation byte, C0 or C1
        // (overlong forms only), or F5 and above.
        size_t len = 0;
        uint32_t cp = 0;
        if (c < 0x80)
            len = 1, cp = c;
        else if (c >= 0xC2 && c < 0xE0)
            len = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c < 0xF0)
            len = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c < 0xF5)
            len = 4, cp = c & 0x07;
        bool ok = len > 0 && i + len <= end;
        for (size_t k = 1; ok && k < len; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not valid UTF-8.
        if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                   (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))) {
            // ED A0 80 decodes to 0xD800, a surrogate, and so yields three replacement characters,
            // one per byte. Two-byte forms need no such check, since a lead of C2 or more already
            // gives at least 0x80.
            ok = false;
        }
        if (ok) {
            // The received bytes are copied as they are; cp serves only the checks above.
            out.append(reinterpret_cast<const char*>(p + i), len);
            i += len;
        } else {
            // U+FFFD in UTF-8. One bad byte becomes three, so the result can be longer than
            // `length`.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}
