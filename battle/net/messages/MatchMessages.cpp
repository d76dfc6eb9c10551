/*
 * Turns the bytes of a received match message into a typed record, or into no record and a
 * sentence that says why. ParseMatchMessage takes the first byte as the id, picks the record type
 * from that id and the direction, and passes the rest to Read. Read lets the record's own Fields
 * drive a MessageReader, which checks values as it takes them and holds the first fault. A fault
 * empties the result, and ParseMatchMessage adds the message's name and origin to it.
 * WireTextLength and SwapModelWord are text helpers that the parser does not use.
 */
#include "MatchMessages.h"

#include <fmt/format.h>

#include <array>
#include <cmath>

namespace {

// Name indexes this by the DataId value, so the order must follow the enumeration: 4 gives
// "Control". If kDataIdCount grows without a new name here, the last entry is a null pointer,
// which Name must not turn into a string.
constexpr std::array<const char*, kDataIdCount> kNames = {
    "Ping",       "Pong",        "Create",       "Spawn",    "Control", "Shot",
    "OnlyDamage", "SpawnRocket", "Acceleration", "GameInfo", "Death",   "ServerRobotInfo"};

// Reads a record's fields in layout order and keeps the first fault; after a fault nothing more is read.
class MessageReader {
public:
    MessageReader(std::span<const uint8_t> fields, const MessageSource& source)
        : reader_(fields.data(), fields.size()), source_(source) {}

    void Int(int32_t& v) {
        if (Need(4)) v = reader_.ReadInt();
    }
    void Float(float& v) {
        if (!Need(4)) return;
        v = reader_.ReadFloat();
        if (!std::isfinite(v)) Fault(fmt::format("carries a number that is not finite ({})", v));
    }
    void Vec3(Vector3& v) {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    }
    void Player(int32_t& v) {
        Int(v);
        CheckMember(v);
    }
    void PlayerOrNone(int32_t& v) {
        Int(v);
        // -1 passes as "no player" without a membership test; any other value must be a member's
        // slot.
        if (v != -1) CheckMember(v);
    }
    // A client may speak only for its own slot: sender 3 naming player 5 fails even when 5 is in
    // the room, while the host may name any member. The membership test comes first, and failed_
    // keeps its reason from being replaced by this one.
    void Own(int32_t& v) {
        Player(v);
        if (!failed_ && !source_.fromHost && v != source_.sender)
            Fault(fmt::format("names player {} in place of its sender", v));
    }
    void Phase(int32_t& v) {
        Int(v);
        if (!failed_ && (v < 0 || v > 3)) Fault(fmt::format("carries the match phase {}, outside 0-3", v));
    }
    void Text(std::string& text) {
        int32_t length = 0;
        Int(length);
        if (failed_) return;
        // The range test must precede the cast to size_t, where a negative length would become a
        // huge count. 0 and 128 pass, 129 is refused.
        if (length < 0 || length > kMaxTextLength) {
            Fault(fmt::format("carries a text of {} characters, outside 0-{}", length, kMaxTextLength));
            return;
        }
        if (Need(static_cast<size_t>(length))) text = reader_.ReadString(static_cast<size_t>(length));
    }

    bool failed() const { return failed_; }
    std::string& fault() { return fault_; }

private:
    void CheckMember(int32_t v) {
        if (failed_) return;
        // The range test guards the shift below, which is undefined for a negative or too large
        // count. With members 0b0101, slot 2 passes and slot 1 is refused.
        if (v < 0 || v >= RelayWire::MaxPlayers)
            Fault(fmt::format("names player {}, outside 0-{}", v, RelayWire::MaxPlayers - 1));
        else if (((source_.members >> v) & 1u) == 0)
            Fault(fmt::format("names player {}, who is not in the room", v));
    }
    // Once a fault is held this answers false, so the remaining calls in Fields run through
    // without reading. A Ping with 6 bytes after its id yields playerId, then fails on timer,
    // which needs 4 bytes where 2 are left.
    bool Need(size_t n) {
        if (failed_) return false;
        if (reader_.remaining() >= n) return true;
        Fault(fmt::format("is too short: {} bytes after the id", reader_.size()));
        return false;
    }
    // Overwrites whatever reason is held, so callers must test failed_ first.
    void Fault(std::string why) {
        failed_ = true;
        fault_ = std::move(why);
    }

    WireReader reader_;
    MessageSource source_;
    bool failed_ = false;
    std::string fault_;
};

// Returns the variant rather than Message, so that both arms of the host choices in
// ParseMatchMessage have the same type. After a fault the partly filled record is discarded.
template <class Message>
std::optional<MatchMessage> Read(std::span<const uint8_t> fields, const MessageSource& source,
                                 std::string* dropped) {
    Message message;
    MessageReader reader(fields, source);
    Message::Fields(reader, message);
    if (reader.failed()) {
        if (dropped) *dropped = std::move(reader.fault());
        return std::nullopt;
    }
    return MatchMessage(std::move(message));
}

}  // namespace

std::string Name(DataId id) {
    const auto value = static_cast<size_t>(id);
    return value < kNames.size() ? kNames[value] : std::to_string(value);
}

std::optional<MatchMessage> ParseMatchMessage(std::span<const uint8_t> bytes, const MessageSource& source,
                                              std::string* dropped) {
    if (bytes.empty()) {
        if (dropped) *dropped = "Match message dropped: it is empty";
        return std::nullopt;
    }
    // DataId has a fixed uint8_t base, so the cast is defined for any byte; 200 simply ends in the
    // default case.
    const auto id = static_cast<DataId>(bytes[0]);
    const std::span<const uint8_t> fields = bytes.subspan(1);
    std::optional<MatchMessage> message;
    std::string why;
    std::string* reason = dropped ? &why : nullptr;
    bool known = true;
    // The host's verdicts (Spawn, OnlyDamage, GameInfo, Death, ServerRobotInfo) never come from a client;
    // Create and Shot have a layout of their own in each direction.
    const bool host = source.fromHost;
    switch (id) {
        case DataId::Ping:
            message = Read<PingMessage>(fields, source, reason);
            break;
        case DataId::Pong:
            message = Read<PongMessage>(fields, source, reason);
            break;
        case DataId::Create:
            message = host ? Read<CreateMessage>(fields, source, reason)
                           : Read<CreateRequestMessage>(fields, source, reason);
            break;
        case DataId::Control:
            message = Read<ControlMessage>(fields, source, reason);
            break;
        case DataId::Shot:
            message = host ? Read<ShotMessage>(fields, source, reason)
                           : Read<ShotRequestMessage>(fields, source, reason);
            break;
        case DataId::SpawnRocket:
            message = Read<SpawnRocketMessage>(fields, source, reason);
            break;
        case DataId::Acceleration:
            message = Read<AccelerationMessage>(fields, source, reason);
            break;
        case DataId::Spawn:
            if (host) message = Read<SpawnMessage>(fields, source, reason);
            // From a client the fields stay unread, and the reason then speaks of the direction
            // instead of the content.
            known = host;
            break;
        case DataId::OnlyDamage:
            if (host) message = Read<OnlyDamageMessage>(fields, source, reason);
            known = host;
            break;
        case DataId::GameInfo:
            if (host) message = Read<GameInfoMessage>(fields, source, reason);
            known = host;
            break;
        case DataId::Death:
            if (host) message = Read<DeathMessage>(fields, source, reason);
            known = host;
            break;
        case DataId::ServerRobotInfo:
            if (host) message = Read<ServerRobotInfoMessage>(fields, source, reason);
            known = host;
            break;
        default:
            known = false;
            break;
    }
    if (message || !dropped) return message;
    const std::string from = source.fromHost ? "from the host" : fmt::format("from player {}", source.sender);
    // Two cases share known == false: id 3 from a client has a name but the wrong direction, while
    // id 12 or above has no name and is shown as its number.
    if (!known) {
        *dropped = static_cast<size_t>(id) < kNames.size()
                       ? fmt::format("Match message dropped: {} {} is not a message it sends", Name(id), from)
                       : fmt::format("Match message dropped: unknown id {} {}", Name(id), from);
    } else {
        *dropped = fmt::format("Match message dropped: {} {} {}", Name(id), from, why);
    }
    return std::nullopt;
}

int32_t WireTextLength(std::string_view text) {
    // The same walk as WireWriter::WriteString: a sequence counts once only when it is well formed.
    int32_t count = 0;
    // Each pass counts one character while i moves on by its bytes. C3 A9 gives len 2 and counts
    // once; a lone C3 at the end of the text fails the bounds test, so it counts once and i moves
    // by 1.
    for (size_t i = 0; i < text.size(); ++count) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t len = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC0 && c < 0xE0 ? 2 : 1;
        bool ok = i + len <= text.size();
        // Starting from the bounds result in ok keeps this loop from reading past the end of the
        // text.
        for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        i += ok ? len : 1;
    }
    return count;
}

std::string SwapModelWord(std::string robotId, std::string_view from, std::string_view to) {
    // An empty word is found at any position, so the loop below would never end.
    if (from.empty()) return robotId;
    // The search resumes behind the inserted text, so a `to` that contains `from` is not replaced
    // again: "A" to "AA" turns "A" into "AA", resumes at 2 and stops.
    for (size_t at = robotId.find(from); at != std::string::npos; at = robotId.find(from, at + to.size()))
        robotId.replace(at, from.size(), to);
    return robotId;
}
