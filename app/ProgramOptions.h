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
    std::string scene;
    LogLevel logLevel = LogLevel::Info;
    std::string contentDir;
    std::string configFile;             // "key = value" settings
    std::vector<std::string> settings;  // "key=value" overrides, after the file
    std::optional<int> arena;           // battlefield of the single-player battle ("Map" + arena)
    std::optional<std::string> robot;   // the player's robot type id ("UNIT_k")
    bool autopilot = false;             // the local player's robot plays itself
    int windowWidth = 1280;             // --window WIDTHxHEIGHT, in pixels
    int windowHeight = 720;
    bool fullscreen = false;
    std::optional<std::string> screenshot;  // PNG of the last frame, written before the program exits
    bool mute = false;                      // no sound device
};

// Parses argv into `out`, which comes in with the defaults. Returns the exit status to leave with when the
// program should not run (0 after --help, 2 after one line naming a bad flag or value), or nothing to go on.
std::optional<int> ParseProgramOptions(int argc, char** argv, ProgramOptions& out);
