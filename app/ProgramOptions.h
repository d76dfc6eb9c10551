#pragma once
// The command line of the brasmoria program.
#include "platform/core/Log.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ProgramOptions {
    bool headless = false;
    std::optional<uint64_t> seed;
    std::optional<double> seconds;  // game time to run
    std::optional<int64_t> frames;  // frames to run
    double speed = 0;               // headless pacing: virtual seconds per wall second; 0 = back to back
    std::string scene;  // empty: the lobby's first scene, or the battle scene when a battle flag is given
    LogLevel logLevel = LogLevel::Info;
    std::string contentDir;
    std::string configFile;             // "key = value" settings
    std::vector<std::string> settings;  // "key=value" overrides, after the file
    std::optional<int> arena;           // battlefield of the single-player battle ("Map" + arena)
    std::optional<std::string> robot;   // the player's robot type id ("UNIT_k")
    bool autopilot = false;             // the local player's robot plays itself
    bool backend = false;               // connect to the backend at "backend.uri_main"; off: no connection
    int windowWidth = 1280;             // --window WIDTHxHEIGHT, in pixels
    int windowHeight = 720;
    bool fullscreen = false;
    std::optional<std::string> screenshot;   // PNG of the last frame, written before the program exits
    bool mute = false;                       // no sound device
    std::optional<std::string> traceRobots;  // where every robot is shown, frame by frame (RobotTrace.h)
    // An online battle through a relay, until the lobby's matchmaking starts one: what the backend's
    // "game.started" gives later. Without --relay the relay settings' fallbacks apply.
    bool multiplayer = false;
    std::string relayIp;  // numeric (an IPv4 address in its IPv4-mapped IPv6 form); empty: no --relay
    int relayPort = 0;
    int32_t relayToken = 0;  // the room ticket; never logged
    // Lobby input for runs without a player: the name typed into the registration screen's name entry,
    // and main-menu buttons pressed by their object's name, one after another.
    std::optional<std::string> name;
    std::vector<std::string> press;
};

// The scene a run starts in: --scene, else the battle scene when a battle flag (--arena, --robot,
// --autopilot, --multiplayer) asks for a battle, else the registration scene.
std::string StartScene(const ProgramOptions& options);

// Parses argv into `out`, which comes in with the defaults. Returns the exit status to leave with when the
// program should not run (0 after --help, 2 after one line naming a bad flag or value), or nothing to go on.
std::optional<int> ParseProgramOptions(int argc, char** argv, ProgramOptions& out);

// "HOST:PORT" or "[IPv6]:PORT" into a numeric address and a port from 1 to 65535. HOST is an IPv4 address
// or a host name, resolved here, once, so that nothing later waits on a name lookup. False with a
// sentence in `error` when the text is not such an address or the name does not resolve.
bool ParseRelayAddress(const std::string& text, std::string& ip, int& port, std::string& error);

class PlayerInfoManager;
// Writes the battle the options ask for into the profile: the arena, the robot and, with --multiplayer,
// an online battle (with --relay, the relay and room ticket as "game.started" will give them).
void ApplyBattleChoice(const ProgramOptions& options, PlayerInfoManager& profile);
