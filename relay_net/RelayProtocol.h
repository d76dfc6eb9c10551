#pragma once
// The relay wire protocol, defined once for the game's relay client, the development relay, their
// tests and fuzz targets. Every multi-byte value is little-endian; fields are byte-aligned.
//
// Client to relay (CR): int32 magic, int32 token, uint8 method code, payload; over the stream the
// frame starts with an int32 length that counts the whole frame, its own 4 bytes included
// (StreamFramer.h cuts a stream into frames).
// Relay to client (RC): int32 magic, uint8 response code, payload; same framing on the stream.
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class MethodCodes : uint8_t {
    CR_INFO = 0,
    CR_CONNECT_REQUEST = 1,
    CR_CONNECT_CONFIRM = 2,
    CR_KEEPALIVE = 3,
    CR_CS_RELAY = 4,
    CR_CS_RELAY_STABLE = 5,
    CR_CS_RELAY_CHUNK = 6,
    CR_SC_RELAY = 7,
    CR_SC_RELAY_STABLE = 8,
    CR_SC_RELAY_CHUNK = 9,
    CR_SC_BROADCAST = 10,
    CR_SC_BROADCAST_STABLE = 11,
    CR_SC_BROADCAST_CHUNK = 12,
    CR_DISCONNECT = 13,
    CR_GAME_FINISHED = 14,
};

enum class ResponseCodes : uint8_t {
    RC_INFO = 0,
    RC_CONNECT_RESPONSE = 1,
    RC_CONNECT_CONFIRMED = 2,
    RC_KEEPALIVE = 3,
    RC_SC_MESSAGE = 4,
    RC_SC_MESSAGE_STABLE = 5,
    RC_SC_MESSAGE_CHUNK = 6,
    RC_CS_MESSAGE = 7,
    RC_CS_MESSAGE_STABLE = 8,
    RC_CS_MESSAGE_CHUNK = 9,
    RC_DISCONNECTED = 10,
    RC_HOST_INFO = 11,
    RC_PLAYER_CONNECTION = 12,
    RC_GAME_FINISHED = 13,
    RC_TRANSACTION = 14,
};

enum class DisconnectReasons : uint8_t {
    DC_LOST_CONNECTION = 0,
    DC_GAME_ENDED = 1,
    DC_ROOM_DESTROYED = 2,
    DC_KICKED = 3,
};

namespace RelayWire {
constexpr int32_t MAGIC_i32 = 0x544F584B;  // "KXOT" on the wire, both directions
constexpr int MaxPlayers = 16;             // member slots of a room
constexpr uint16_t BroadcastId = 0xFFFF;   // receiver id of a host's message to everyone

constexpr size_t CR_MaxSize = 2048;  // bytes of one outgoing client message, stream length included
constexpr size_t CR_MinSize = 9;     // magic, token, method
constexpr size_t RC_MaxSize = 8192;  // cap of an incoming relay frame
constexpr size_t RC_MinSize = 5;     // magic, response code
constexpr size_t FrameLengthSize = 4;

// Sizes a received stream frame may have, its length field included; any other length, or a wrong
// magic, means the stream has lost its framing.
struct FrameLimits {
    size_t minSize;
    size_t maxSize;
};
constexpr FrameLimits CR_FrameLimits{FrameLengthSize + CR_MinSize, CR_MaxSize};  // 13-2048, at the relay
constexpr FrameLimits RC_FrameLimits{FrameLengthSize + RC_MinSize, RC_MaxSize};  // 9-8192, at the client

constexpr size_t NameSize = 48;                         // member name in RC_CONNECT_CONFIRMED
constexpr size_t MemberRecordSize = 3 + NameSize;       // connected, flags, team, name
constexpr size_t ItemNameSize = 32;                     // item name in RC_TRANSACTION
constexpr size_t GameFinishedPayloadSize = 9 + 8 * 16;  // clock, 0, team, kills/deaths per slot
constexpr uint8_t NoTeam = 0xFF;                        // team byte of "no team" (-1)

// Member flags (a bit set).
constexpr uint8_t FlagHost = 1;
constexpr uint8_t FlagBot = 2;
constexpr uint8_t FlagPlasmaBoost = 4;

// Channel of an outgoing message, from its method code alone.
constexpr bool UsesStream(MethodCodes m) {
    switch (m) {
        case MethodCodes::CR_CONNECT_REQUEST:
        case MethodCodes::CR_KEEPALIVE:
        case MethodCodes::CR_CS_RELAY:
        case MethodCodes::CR_SC_RELAY:
        case MethodCodes::CR_SC_BROADCAST:
            return false;
        default:
            return true;
    }
}

// Payload bytes a response needs after its header; -1 for codes the client does not handle.
int MinPayload(ResponseCodes code);

// "RC_CONNECT_CONFIRMED", or the number for a code outside the enumeration.
std::string Name(ResponseCodes code);
std::string Name(MethodCodes code);
std::string Name(DisconnectReasons reason);

inline void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutI32(uint8_t* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int32_t GetI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}
}  // namespace RelayWire

// Appends primitives at a cursor into a caller-owned buffer. A value that would pass the end is not
// written at all (the cursor stays), so a message never grows past its buffer.
class WireWriter {
public:
    WireWriter() = default;
    WireWriter(uint8_t* data, size_t capacity) : data_(data), capacity_(capacity) {}

    void WriteByte(uint8_t v);
    void WriteShort(uint16_t v);
    void WriteInt(int32_t v);
    void WriteFloat(float v);
    void WriteVec3(const Vector3& v);
    void WriteQuat(const Quaternion& q);
    // Exactly `length` bytes: ASCII, each character outside 0-127 as '?', zero-padded or cut.
    void WriteString(std::string_view text, size_t length);
    void WriteBytes(const void* bytes, size_t size);

    size_t cursor() const { return cursor_; }
    void SetCursor(size_t c) { cursor_ = c; }
    uint8_t* data() const { return data_; }
    size_t capacity() const { return capacity_; }

private:
    bool Fits(size_t n) const { return capacity_ - cursor_ >= n && cursor_ <= capacity_; }

    uint8_t* data_ = nullptr;
    size_t capacity_ = 0;
    size_t cursor_ = 0;
};

// Reads primitives at a cursor over received bytes. A value that does not fit in what remains reads
// as 0 (a text as "<Error>") and leaves the cursor where it was.
class WireReader {
public:
    WireReader() = default;
    WireReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t ReadByte();
    uint16_t ReadShort();
    int32_t ReadInt();
    float ReadFloat();
    Vector3 ReadVec3();
    Quaternion ReadQuat();
    // `length` bytes decoded as UTF-8 (invalid sequences as U+FFFD), trailing NULs removed.
    std::string ReadString(size_t length);

    size_t cursor() const { return cursor_; }
    void SetCursor(size_t c) { cursor_ = c; }
    size_t size() const { return size_; }
    size_t remaining() const { return cursor_ <= size_ ? size_ - cursor_ : 0; }
    const uint8_t* data() const { return data_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t cursor_ = 0;
};
