/*
 * Turns match messages into readable lines and into wire bytes, so that tests can compare traffic
 * as text and feed messages to the parser. Each record has its own Describe, and the overload for
 * MatchMessage picks the one for the record it holds. Encode does the same for bytes, running the
 * real message writer over a local buffer. Numbers printed with {:g} keep six significant digits,
 * so floats that differ beyond that give equal texts.
 */
#pragma once
// Match messages as one line of text, for tables of expected traffic.
#include "battle/net/messages/MatchMessages.h"

#include <fmt/format.h>

#include <array>
#include <string>
#include <variant>
#include <vector>

namespace NetTest {

inline std::string Describe(const PingMessage& m) { return fmt::format("Ping {} t{}", m.playerId, m.timer); }
inline std::string Describe(const PongMessage& m) { return fmt::format("Pong t{}", m.timer); }
inline std::string Describe(const CreateRequestMessage& m) {
    return fmt::format("Create {} team {} {} skin {}", m.playerId, m.teamId, m.robotId, m.skinId);
}
// Starts with the same word as the client's request but goes on to the spawn point, name and
// timer. The quotes keep an empty name or one with spaces readable.
inline std::string Describe(const CreateMessage& m) {
    return fmt::format("Create {} team {} {} skin {} at {} '{}' {:g}", m.playerId, m.teamId, m.robotId,
                       m.skinId, m.spawnPointId, m.playerName, m.startTimer);
}
inline std::string Describe(const SpawnMessage& m) {
    return fmt::format("Spawn {} at {}", m.playerId, m.spawnPointId);
}
inline std::string Describe(const ControlMessage& m) {
    const RobotTransform& t = m.robotTransform;
    return fmt::format("Control {} ({:g} {:g} {:g}) ({:g} {:g} {:g}) {:g} {:g} {:g}", m.playerId,
                       t.position.x, t.position.y, t.position.z, t.velocity.x, t.velocity.y, t.velocity.z,
                       t.bodyRotationY, t.bodyRotationVelocity, t.headRotateY);
}
inline std::string Describe(const ShotRequestMessage& m) {
    return fmt::format("Shot {}>{} from ({:g} {:g} {:g})", m.playerId, m.targetPlayerId, m.spawnPosition.x,
                       m.spawnPosition.y, m.spawnPosition.z);
}
inline std::string Describe(const ShotMessage& m) {
    return fmt::format("Shot {}>{} {:g} hp {:g}", m.playerId, m.targetPlayerId, m.damage, m.currentHp);
}
inline std::string Describe(const OnlyDamageMessage& m) {
    return fmt::format("OnlyDamage {}>{} {:g} hp {:g}", m.attackerId, m.targetId, m.damage, m.currentHp);
}
// A target of -1 prints as it is, for example "SpawnRocket 1>-1 270".
inline std::string Describe(const SpawnRocketMessage& m) {
    return fmt::format("SpawnRocket {}>{} {:g}", m.playerId, m.targetId, m.spawnRotateY);
}
inline std::string Describe(const AccelerationMessage& m) {
    return fmt::format("Acceleration {}", m.playerId);
}
inline std::string Describe(const GameInfoMessage& m) {
    return fmt::format("GameInfo {:g} status {} team {}:{} team {}:{}", m.gameTimer, m.gameStatus, m.teamA,
                       m.teamAKills, m.teamB, m.teamBKills);
}
// The victim comes first here, whereas the Shot and OnlyDamage lines put the attacker first.
inline std::string Describe(const DeathMessage& m) {
    return fmt::format("Death {} by {}", m.diedId, m.attackerId);
}
inline std::string Describe(const ServerRobotInfoMessage& m) {
    return fmt::format("ServerRobotInfo {} hp {:g} {}/{}", m.playerId, m.currentHp, m.kills, m.deaths);
}
// Every record in the variant needs its own overload above. Without one, the record would convert
// back to a MatchMessage and this function would call itself without end.
inline std::string Describe(const MatchMessage& message) {
    return std::visit([](const auto& m) { return Describe(m); }, message);
}

// The bytes of one message.
template <class Message>
std::vector<uint8_t> Encode(const Message& message) {
    // Must be large enough for the longest message written; the unused rest never reaches the
    // caller.
    std::array<uint8_t, 2048> buffer{};
    WireWriter writer(buffer.data(), buffer.size());
    WriteMatchMessage(writer, message);
    // The writer's cursor is the number of bytes written, so the result has the exact wire size,
    // id included.
    return std::vector<uint8_t>(buffer.begin(), buffer.begin() + static_cast<long>(writer.cursor()));
}
// For a single record the template is the closer match, so the inner call goes there and does not
// come back here.
inline std::vector<uint8_t> Encode(const MatchMessage& message) {
    return std::visit([](const auto& m) { return Encode(m); }, message);
}

}  // namespace NetTest
