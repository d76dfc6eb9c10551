#pragma once
// The match messages, written once: their ids, one record per message and direction, the layout of each
// record (its Fields, read and written by the same lines), the writer onto a relay message and the parser
// of received bytes. ClientThing, its tests and the match_messages fuzz target all go through here.
//
// Every message is the relayed bytes of one relay message: a DataId byte, then the fields in order, all
// little-endian (int32, binary32 float, vec3 as three floats). A text is an int32 length L (characters)
// and exactly L bytes, ASCII with every other character as '?'.
//
// The parser is the one door from the network to the battle. It drops, with the reason, a message that is
// too short for its layout, has an id this direction does not carry, names a player outside 0-15 or not in
// the room, carries a number that is not finite, a match phase outside 0-3 or a text longer than
// kMaxTextLength; a client's message must name the client's own robot where it speaks for it. Bytes past
// the layout are ignored.
#include "RobotTransform.h"
#include "relay_net/RelayProtocol.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

enum class DataId : uint8_t {
    Ping = 0,
    Pong = 1,
    Create = 2,
    Spawn = 3,
    Control = 4,
    Shot = 5,
    OnlyDamage = 6,
    SpawnRocket = 7,
    Acceleration = 8,
    GameInfo = 9,
    Death = 10,
    ServerRobotInfo = 11,
};
constexpr int kDataIdCount = 12;

// "Control", or the number for an id outside the enumeration.
std::string Name(DataId id);

// The longest text a message carries (robot model names, player names); longer ones are cut when written
// and refused when read, so that a message stays far below the relay's 2048 bytes.
constexpr int32_t kMaxTextLength = 128;

// Fields of a record, as its layout lists them: Int and Float plain values, Player a member slot id,
// PlayerOrNone the same or -1, Own the sender's own robot when a client sends it (any member otherwise),
// Phase a match phase 0-3, Text a text.

struct PingMessage {
    static constexpr DataId kId = DataId::Ping;
    int32_t playerId = 0;  // the sender's own id
    int32_t timer = 0;     // the sender's client clock, ms
    template <class Io, class Self>
    static void Fields(Io& io, Self& m) {
        io.Own(m.playerId);
        io.Int(m.timer);
    }
};

struct PongMessage {
    static constexpr DataId kId = DataId::Pong;
    int32_t timer = 0;  // copied from the Ping
    template <class Io, class Self>
    static void Fields(Io& io, Self& m) {
        io.Int(m.timer);
    }
};

// A client asks the host for its robot.
struct CreateRequestMessage {
    static constexpr DataId kId = DataId::Create;
    int32_t playerId = 0;
    int32_t teamId = 0;
    std::string robotId;
    int32_t skinId = 0;
    template <class Io, class Self>
    static void Fields(Io& io, Self& m) {
        io.Own(m.playerId);
        io.Int(m.teamId);
        io.Text(m.robotId);
        io.Int(m.skinId);
    }
};

// The host tells a player about a robot.
struct CreateMessage {
    static constexpr DataId kId = DataId::Create;
    int32_t playerId = 0;
    int32_t teamId = 0;
    std::string robotId;  // "UNIT_n" only in the receiver's own record
    int32_t skinId = 0;
    int32_t spawnPointId = 0;
    std::string playerName;
    float startTimer = 0;  // seconds left of the start countdown; 0 once the match runs
    template <class Io, class Self>
    static void Fields(Io& io, Self& m) {
        io.Player(m.playerId);
        io.Int(m.teamId);
        io.Text(m.robotId);
        io.Int(m.skinId);
        io.Int(m.spawnPointId);
        io.Text(m.playerName);
        io.Float(m.startTimer);
    }
};

struct SpawnMessage {
    static constexpr DataId kId = DataId::Spawn;
    int32_t playerId = 0;
    int32_t spawnPointId = 0;
    template <class Io, class Self>
    static void Fields(Io& io, Self& m) {
        io.Player(m.playerId);
        io.Int(m.spawnPointId);
    }
};

struct ControlMessage {
    static constexpr DataId kId = DataId::Control;
    int32_t playerId = 0;
    RobotTransform robotTransform;
    template <class Io, class Self>
    static void Fields(Io& io, Self& m) {
        io.Own(m.playerId);
        io.Vec3(m.robotTransform.position);
        io.Vec3(m.robotTransform.velocity);
        io.Float(m.robotTransform.bodyRotationY);
        io.Float(m.robotTransform.bodyRotationVelocity);
        io.Float(m.robotTransform.headRotateY);
    }
};

// A client's shot that hit; the host decides the damage.
struct ShotRequestMessage {
    static constexpr DataId kId = DataId::Shot;
    int32_t playerId = 0;  // the shooter
    int32_t targetPlayerId = 0;
    Vector3 spawnPosition;  // the muzzle; read and not used
    template <class Io, class Self>
    static void Fields(Io& io, Self& m) {
        io.Own(m.playerId);
        io.Player(m.targetPlayerId);
        io.Vec3(m.spawnPosition);
    }
};

// The host's shot that hit, with the damage it did.
struct ShotMessage {
    static constexpr DataId kId = DataId::Shot;
    int32_t playerId = 0;  // the shooter
    int32_t targetPlayerId = 0;
    float damage = 0;
    float currentHp = 0;  // the target's hit points after the hit
    template <class Io, class Self>
    static void Fields(Io& io, Self& m) {
        io.Player(m.playerId);
        io.Player(m.targetPlayerId);
        io.Float(m.damage);
        io.Float(m.currentHp);
    }
};

struct OnlyDamageMessage {
    static constexpr DataId kId = DataId::OnlyDamage;
    int32_t attackerId = 0;
    int32_t targetId = 0;
    float damage = 0;
    float currentHp = 0;
    template <class Io, class Self>
    static void Fields(Io& io, Self& m) {
        io.Player(m.attackerId);
        io.Player(m.targetId);
        io.Float(m.damage);
        io.Float(m.currentHp);
    }
};

struct SpawnRocketMessage {
    static constexpr DataId kId = DataId::SpawnRocket;
    int32_t playerId = 0;
    int32_t targetId = -1;   // -1: none
    float spawnRotateY = 0;  // the launcher's yaw, degrees
    template <class Io, class Self>
    static void Fields(Io& io, Self& m) {
        io.Own(m.playerId);
        io.PlayerOrNone(m.targetId);
        io.Float(m.spawnRotateY);
    }
};

struct AccelerationMessage {
    static constexpr DataId kId = DataId::Acceleration;
    int32_t playerId = 0;
    template <class Io, class Self>
    static void Fields(Io& io, Self& m) {
        io.Own(m.playerId);
    }
};

struct GameInfoMessage {
    static constexpr DataId kId = DataId::GameInfo;
    float gameTimer = 0;      // seconds left
    int32_t gameStatus = 0;   // the match phase, 0-3
    int32_t teamA = 0;        // the host's team
    int32_t teamAKills = -1;  // -1: the team has no score yet
    int32_t teamB = 1;
    int32_t teamBKills = -1;
    template <class Io, class Self>
    static void Fields(Io& io, Self& m) {
        io.Float(m.gameTimer);
        io.Phase(m.gameStatus);
        io.Int(m.teamA);
        io.Int(m.teamAKills);
        io.Int(m.teamB);
        io.Int(m.teamBKills);
    }
};

struct DeathMessage {
    static constexpr DataId kId = DataId::Death;
    int32_t diedId = 0;
    int32_t attackerId = 0;  // the robot itself when nobody killed it
    template <class Io, class Self>
    static void Fields(Io& io, Self& m) {
        io.Player(m.diedId);
        io.Player(m.attackerId);
    }
};

struct ServerRobotInfoMessage {
    static constexpr DataId kId = DataId::ServerRobotInfo;
    int32_t playerId = 0;
    float currentHp = 0;
    int32_t kills = 0;
    int32_t deaths = 0;
    template <class Io, class Self>
    static void Fields(Io& io, Self& m) {
        io.Player(m.playerId);
        io.Float(m.currentHp);
        io.Int(m.kills);
        io.Int(m.deaths);
    }
};

using MatchMessage =
    std::variant<PingMessage, PongMessage, CreateRequestMessage, CreateMessage, SpawnMessage, ControlMessage,
                 ShotRequestMessage, ShotMessage, OnlyDamageMessage, SpawnRocketMessage, AccelerationMessage,
                 GameInfoMessage, DeathMessage, ServerRobotInfoMessage>;

// Where received bytes come from.
struct MessageSource {
    bool fromHost = false;  // the host's message to this client; otherwise a client's message to this host
    uint16_t sender = 0;    // the client's slot, for a client's message
    uint16_t members = 0;   // bit i set: slot i belongs to the room
};

// The record the bytes hold, or none; `dropped`, when given, then receives the reason as one sentence.
// Reads in place; allocates only for the texts of Create.
std::optional<MatchMessage> ParseMatchMessage(std::span<const uint8_t> bytes, const MessageSource& source,
                                              std::string* dropped = nullptr);

// Characters of `text` as a message counts them: one per UTF-8 sequence, one per malformed byte.
int32_t WireTextLength(std::string_view text);

// `robotId` with every `from` replaced by `to` ("UNIT_0" is "BOT_0" on every other device).
std::string SwapModelWord(std::string robotId, std::string_view from, std::string_view to);

// Writes the record's id and fields onto `out`: MyRelay between RelayBegin and RelayEnd, or a WireWriter.
template <class Out>
class MessageWriter {
public:
    explicit MessageWriter(Out& out) : out_(out) {}
    void Int(int32_t v) { out_.WriteInt(v); }
    void Own(int32_t v) { out_.WriteInt(v); }
    void Player(int32_t v) { out_.WriteInt(v); }
    void PlayerOrNone(int32_t v) { out_.WriteInt(v); }
    void Phase(int32_t v) { out_.WriteInt(v); }
    void Float(float v) { out_.WriteFloat(v); }
    void Vec3(const Vector3& v) { out_.WriteVec3(v); }
    void Text(const std::string& text) {
        const int32_t length = std::min(WireTextLength(text), kMaxTextLength);
        out_.WriteInt(length);
        out_.WriteString(text, static_cast<size_t>(length));
    }

private:
    Out& out_;
};

template <class Out, class Message>
void WriteMatchMessage(Out& out, const Message& message) {
    out.WriteByte(static_cast<uint8_t>(Message::kId));
    MessageWriter<Out> writer(out);
    Message::Fields(writer, message);
}
