/*
 * Turns the command line into ProgramOptions, and those into a start scene and the profile's
 * battle choice. ParseProgramOptions lets CLI11 check each option as it is read, then handles by
 * hand what is left, calling ParseRelayAddress for the relay. It returns an exit code when the
 * program should stop, 0 after help or version and 2 after a bad argument, and nothing when it
 * should go on. ApplyBattleChoice and StartScene expect options that have been through it.
 */
#include "ProgramOptions.h"

#include "platform/net/Address.h"
#include "profile/GP.h"
#include "profile/PlayerInfoManager.h"

#include <netdb.h>
#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>

namespace {

// A host name as a resolver takes it: letters, digits, '-' and '.'; anything else is a typo, refused
// before a lookup.
bool HostNameLike(std::string_view v) {
    // An empty host is refused too, so ":25357" fails here. Passing says only that the characters
    // fit; whether the host exists is left to the lookup.
    return !v.empty() &&
           v.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.") == v.npos;
}

}  // namespace

// `ip` and `port` are written only after every check has passed, so on false they keep their old
// values and the reason is in `error`.
bool ParseRelayAddress(const std::string& text, std::string& ip, int& port, std::string& error) {
    std::string host;
    std::string portText;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        // The second test covers text that ends at the bracket, such as "[::1]", and keeps the
        // third from reading past the end.
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            error = "an IPv6 address goes in brackets before the port, as [::1]:25357";
            return false;
        }
        // For "[::1]:25357" the bracket closes at index 4, so the host is the 3 characters from
        // index 1, "::1", and the port text starts at index 6.
        host = text.substr(1, close - 1);
        portText = text.substr(close + 2);
        if (host.find(':') == std::string::npos) {
            error = "only an IPv6 address goes in brackets";
            return false;
        }
    } else {
        // Splitting at the last colon exposes an IPv6 address without brackets: "::1:25357" gives
        // the host "::1", which still has a colon and is refused below.
        const auto colon = text.rfind(':');
        if (colon == std::string::npos) {
            error = "must be ADDRESS:PORT, as 127.0.0.1:25357";
            return false;
        }
        host = text.substr(0, colon);
        portText = text.substr(colon + 1);
        if (host.find(':') != std::string::npos) {
            error = "an IPv6 address goes in brackets before the port, as [::1]:25357";
            return false;
        }
        if (!HostNameLike(host)) {
            error = "'" + host + "' is not an IPv4 address or a host name";
            return false;
        }
    }
    int value = 0;
    const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
    // from_chars stops at the first character it cannot use, so `end` has to reach the end of the
    // text: "80x" is refused. Empty text and numbers too large for an int are caught by `ec`, 0
    // and 70000 by the range.
    if (ec != std::errc() || end != portText.data() + portText.size() || value < 1 || value > 65535) {
        error = "the port must be a number from 1 to 65535, not '" + portText + "'";
        return false;
    }
    NetAddress address;
    if (!NetAddress::Resolve(host, value, AddressFamily::IPv6, address, error)) return false;
    char numeric[NI_MAXHOST] = {};
    // NI_NUMERICHOST writes the address in digits and never looks up a name. A host name is thus
    // resolved once, here, and the battle is given the number.
    if (getnameinfo(address.data(), address.size(), numeric, sizeof numeric, nullptr, 0, NI_NUMERICHOST) !=
        0) {
        error = "'" + host + "' has no numeric form";
        return false;
    }
    ip = numeric;
    port = value;
    return true;
}

// Only choices that were given replace what the profile holds. singlePlayer is set to false for
// multiplayer and is otherwise left alone, never set to true.
void ApplyBattleChoice(const ProgramOptions& options, PlayerInfoManager& profile) {
    if (options.arena) profile.activeArena = *options.arena;
    if (options.robot) profile.activeRobot = *options.robot;
    if (!options.multiplayer) return;
    profile.singlePlayer = false;
    // Without a relay address gameStartedEventData stays untouched, which leaves the choice to the
    // relay settings' fallback.
    if (options.relayIp.empty()) return;
    GameStartedEventData started;
    started.relay = RelayData{options.relayIp, options.relayPort};
    started.token = options.relayToken;
    profile.gameStartedEventData = started;
}

std::string StartScene(const ProgramOptions& options) {
    // A scene named outright wins over the battle options, even when both are given.
    if (!options.scene.empty()) return options.scene;
    // --relay and --relay-token need no test here, because the parser accepts them only with
    // --multiplayer.
    const bool battleAsked = options.arena || options.robot || options.autopilot || options.multiplayer;
    return std::string(battleAsked ? GP::nameGame : GP::nameRegistrationScene);
}

// Most options are bound straight to fields of `out`: one that is not given leaves its field as it
// was, and a failed parse may leave `out` partly filled. Speed, level, relay, token and window go
// through local strings first and are converted at the end.
std::optional<int> ParseProgramOptions(int argc, char** argv, ProgramOptions& out) {
    CLI::App cli{"Brasmoria: robot battles in 3D and AR, alone against bots or online in teams."};
    cli.set_version_flag("--version", "brasmoria 0.1.0");

    std::string speed = "max";
    std::string level = "info";
    cli.add_flag("--headless", out.headless, "Run without window or sound, on a virtual clock");
    cli.add_option("--seed", out.seed, "Seed of the random numbers (a headless run is repeatable for a seed)")
        ->check([](const std::string& v) -> std::string {
            // Only digits pass, so signs and spaces are refused. Nineteen digits always fit an
            // unsigned 64-bit number, whose largest value has twenty.
            bool digits = !v.empty() && v.find_first_not_of("0123456789") == std::string::npos;
            return digits && v.size() <= 19 ? "" : "must be a whole number from 0 up, not '" + v + "'";
        });
    // The pointer is kept so that --frames can exclude this option: the length of a run is given
    // in game time or in frames, not both.
    auto* seconds = cli.add_option("--seconds", out.seconds, "Game seconds to run, then exit")
                        ->check(CLI::Range(1e-3, 1e7).description(""));
    cli.add_option("--frames", out.frames, "Frames to run, then exit")
        ->check(CLI::Range(int64_t{1}, int64_t{1'000'000'000}).description(""))
        ->excludes(seconds);
    cli.add_option("--speed", speed,
                   "Headless pacing: game seconds per wall second, or max (frames back to back)")
        ->check([](const std::string& v) -> std::string {
            if (v == "max") return {};
            // stod throws on text that is no number or is out of range, and the catch lets that
            // fall through to the message. It also accepts a number with a tail, so `used` must
            // cover the whole text: "2x" is refused.
            try {
                size_t used = 0;
                double f = std::stod(v, &used);
                if (used == v.size() && f > 0) return {};
            } catch (...) {
            }
            return "must be a positive number or max, not '" + v + "'";
        });
    cli.add_option("--scene", out.scene,
                   "Scene to start in (default: 0_Registration, the lobby; 2_GameSceneMain when --arena, "
                   "--robot, --autopilot or --multiplayer is given)");
    cli.add_option("--name", out.name,
                   "Lobby: the name typed into the registration screen when it asks for one");
    cli.add_option("--press", out.press,
                   "Lobby: a main-menu button to press by its name (e.g. BattleButton) once the menu is "
                   "ready; may be repeated");
    cli.add_option("--content", out.contentDir, "Content directory (battlefields, robots)")
        ->check(CLI::ExistingDirectory)
        ->capture_default_str();
    cli.add_option("--config", out.configFile, "Settings file of 'key = value' lines")
        ->check(CLI::ExistingFile);
    cli.add_option("--set", out.settings, "A setting, KEY=VALUE; may be repeated")
        ->check([](const std::string& v) -> std::string {
            auto eq = v.find('=');
            // The key may not be empty but the value may: "=5" is refused and "KEY=" passes.
            return eq != std::string::npos && eq > 0 ? "" : "must be KEY=VALUE, not '" + v + "'";
        });
    cli.add_option("--arena", out.arena,
                   "Battlefield of the battle, by number (with --scene 2_GameSceneMain)");
    cli.add_option("--robot", out.robot, "The player's robot, a type id such as UNIT_0");
    cli.add_flag("--autopilot", out.autopilot, "The player's robot drives and fights by itself");
    cli.add_flag("--backend", out.backend,
                 "Connect to the backend (setting backend.uri_main); a single-player battle reports to it");
    auto* multiplayer = cli.add_flag("--multiplayer", out.multiplayer,
                                     "An online team battle through a relay (without --relay: the relay "
                                     "settings' fallback address and room ticket)");
    std::string relay;
    auto* relayOption =
        cli.add_option("--relay", relay,
                       "The relay, ADDRESS:PORT; ADDRESS is IPv4, [IPv6] or a host name (resolved at start)")
            ->type_name("ADDRESS:PORT")
            ->needs(multiplayer);
    // Checked after parsing rather than by a validator, so that the ticket never appears in an error line.
    std::string token;
    auto* tokenOption =
        cli.add_option("--relay-token", token, "The room ticket on the relay, a 32-bit integer")
            ->type_name("TOKEN")
            ->needs(multiplayer);
    // Each needs the other, so an address without a ticket, or a ticket without an address, is
    // refused during parsing.
    relayOption->needs(tokenOption);
    tokenOption->needs(relayOption);
    std::string window;
    cli.add_option("--window", window, "Window size in pixels, WIDTHxHEIGHT (default 1280x720)")
        ->check([](const std::string& v) -> std::string {
            int w = 0, h = 0;
            char x = 0, rest = 0;
            // The fourth conversion is there to fail: "1280x720" fills three values and passes,
            // while "1280x720p" fills four and is refused, as is "1280", which fills one.
            if (std::sscanf(v.c_str(), "%d%c%d%c", &w, &x, &h, &rest) == 3 && (x == 'x' || x == 'X') &&
                w >= 320 && h >= 240 && w <= 16384 && h <= 16384)
                return {};
            return "must be WIDTHxHEIGHT of at least 320x240, not '" + v + "'";
        });
    cli.add_flag("--fullscreen", out.fullscreen, "Start in full screen (F11 switches)");
    cli.add_option("--screenshot", out.screenshot,
                   "Write a PNG of the last frame to FILE and exit; with --frames or --seconds the frames "
                   "run on the virtual clock, so the picture is the same each time for a seed");
    cli.add_flag("--mute", out.mute, "No sound");
    cli.add_option("--trace-robots", out.traceRobots,
                   "Write where every robot is shown in each frame to FILE (steady-clock ms, id, driven "
                   "here, x, z), to measure how closely robots driven elsewhere follow");
    cli.add_option("--log-level", level, "Console log level")
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error"}));

    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(cli.help().c_str(), stdout);
        // The caller must tell this 0 from an empty result: 0 means stop with success, while
        // nullopt means carry on.
        return 0;
    } catch (const CLI::CallForVersion&) {
        std::puts(cli.version().c_str());
        return 0;
    } catch (const CLI::ParseError& e) {
        std::string what = e.what();
        // Only the first line of the parser's message is kept, so that a bad argument gives one
        // line on stderr.
        if (auto nl = what.find('\n'); nl != std::string::npos) what.erase(nl);
        std::fprintf(stderr, "brasmoria: %s (see --help)\n", what.c_str());
        return 2;
    }
    if (out.headless && out.screenshot) {
        std::fprintf(stderr, "brasmoria: --screenshot needs a window, not --headless (see --help)\n");
        return 2;
    }
    auto fail = [](const std::string& line) {
        std::fprintf(stderr, "brasmoria: %s (see --help)\n", line.c_str());
        return 2;
    };
    // count() tells whether the option was given at all, so an empty value is judged like any
    // other instead of being passed over.
    if (relayOption->count() > 0) {
        std::string error;
        if (!ParseRelayAddress(relay, out.relayIp, out.relayPort, error)) return fail("--relay: " + error);
    }
    if (tokenOption->count() > 0) {
        const char* first = token.data();
        const char* last = first + token.size();
        const auto [end, ec] = std::from_chars(first, last, out.relayToken);
        // The whole text must be used up, so "12ab" fails, and a number outside the type's range
        // is reported through `ec`.
        if (ec != std::errc() || end != last)
            return fail("--relay-token: must be a whole number from -2147483648 to 2147483647");
    }
    // The text has already passed the option's check, so the result needs no test; %*c skips the
    // "x". Without --window the width and height keep their defaults.
    if (!window.empty()) std::sscanf(window.c_str(), "%d%*c%d", &out.windowWidth, &out.windowHeight);
    // 0 stands for "max" and cannot clash with a typed speed, since the check accepts only values
    // above 0. That check has also parsed the same text, so stod does not throw here.
    out.speed = speed == "max" ? 0.0 : std::stod(speed);
    // IsMember has limited the level to five names, and the default "info" is one of them.
    Debug::ParseLevel(level, out.logLevel);
    return std::nullopt;
}
