// brasmoria-relay: the development relay. Rooms come from the command line (--room) or from the
// backend through the control channel.
#include "RelayServer.h"
#include "platform/core/Log.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
// Set by the signal handler and read by the server's loop between rounds.
std::atomic<bool> stopRequested{false};

void OnSignal(int) { stopRequested = true; }

// "TOKEN:SIZE:BOTS" -> spec; false with a sentence for anything else.
bool ParseRoom(const std::string& text, RoomSpec& spec, std::string& error) {
    long long token = 0;
    int size = 0, bots = 0;
    char tail = 0;
    // The trailing %c catches leftovers: "7:4:2" converts three fields and passes, "7:4:2x"
    // converts four and "7:4" two, and both fail. The token is read into a wider type so that
    // 3000000000 is refused here instead of being cut down by the cast below.
    if (std::sscanf(text.c_str(), "%lld:%d:%d%c", &token, &size, &bots, &tail) != 3 || token < INT32_MIN ||
        token > INT32_MAX) {
        error = "expected TOKEN:SIZE:BOTS";
        return false;
    }
    spec.token = static_cast<int32_t>(token);
    spec.size = size;
    spec.bots = bots;
    spec.persistent = true;
    return true;
}

// Takes the whole file as the secret except for line ends at its very end, which editors tend to
// add. Spaces and inner line breaks count as part of it.
bool ReadSecret(const std::string& file, std::string& secret, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = fmt::format("cannot read the control secret file '{}'", file);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    secret = text.str();
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
    // An empty secret means "no control channel" to Open, so a file that was named but holds
    // nothing is an error here; otherwise the relay would start without the channel that was asked
    // for.
    if (secret.empty()) {
        error = fmt::format("the control secret file '{}' is empty", file);
        return false;
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    RelayServerOptions options;
    std::vector<std::string> rooms;
    std::string secretFile;
    std::string logLevel = "info";

    CLI::App app{"Brasmoria development relay: rooms by token, host election, bots, forwarding.",
                 "brasmoria-relay"};
    // A flag given on the command line wins over the same key in the file.
    app.set_config("--config", "", "Settings file (TOML/INI) with the same keys as the flags");
    app.add_option("--listen", options.listen, "Address for UDP and TCP (\"::\" is every address)")
        ->capture_default_str();
    app.add_option("--port", options.port, "Port for UDP and TCP")
        ->capture_default_str()
        ->check(CLI::Range(0, 65535));
    app.add_option("--room", rooms, "Room to open at start, TOKEN:SIZE:BOTS (repeatable)");
    app.add_option("--control-listen", options.controlListen, "Address of the backend's control channel")
        ->capture_default_str();
    app.add_option("--control-port", options.controlPort, "Port of the control channel")
        ->capture_default_str()
        ->check(CLI::Range(0, 65535));
    app.add_option("--control-secret-file", secretFile,
                   "File holding the control channel's secret (else $BRASMORIA_RELAY_CONTROL_SECRET; "
                   "without a secret there is no control channel)");
    app.add_option("--log-level", logLevel, "trace, debug, info, warn, error or off")->capture_default_str();

    try {
        // CallForHelp derives from ParseError, so it has to be caught first; the other way round
        // --help would print an error and exit with 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "brasmoria-relay: %s (see --help)\n", e.what());
        return 2;
    }

    LogLevel level;
    if (!Debug::ParseLevel(logLevel, level)) {
        std::fprintf(stderr,
                     "brasmoria-relay: --log-level '%s' is not one of trace, debug, info, warn, error, off\n",
                     logLevel.c_str());
        return 2;
    }
    // Set before the server is made, so that everything it logs follows the chosen level.
    Debug::SetLevel(level);

    std::string error;
    // The file wins over the environment, which is read only when no file is named. An unset
    // variable leaves the secret empty, and with it the control channel off.
    if (!secretFile.empty()) {
        if (!ReadSecret(secretFile, options.controlSecret, error)) {
            std::fprintf(stderr, "brasmoria-relay: %s\n", error.c_str());
            return 2;
        }
    } else if (const char* env = std::getenv("BRASMORIA_RELAY_CONTROL_SECRET"); env != nullptr) {
        options.controlSecret = env;
    }

    RelayServer server;
    // The rooms are made before the sockets open, so they exist when the first member arrives, and
    // while no other thread can touch the core. A bad room ends the program with 2, like other
    // wrong settings; a failure to listen ends it with 1.
    for (const std::string& text : rooms) {
        RoomSpec spec;
        if (!ParseRoom(text, spec, error) || !server.core().CreateRoom(spec, error)) {
            std::fprintf(stderr, "brasmoria-relay: --room '%s': %s\n", text.c_str(), error.c_str());
            return 2;
        }
    }
    if (!server.Open(options, error)) {
        std::fprintf(stderr, "brasmoria-relay: %s\n", error.c_str());
        return 1;
    }
    Debug::Log("Relay listening on {} port {} (UDP and TCP).", options.listen, server.port());
    // A control channel that asked for port 0 shows the port it really got, so 0 here can only
    // mean that there is none.
    if (server.controlPort() != 0) {
        Debug::Log("Control channel on {} port {}.", options.controlListen, server.controlPort());
    } else {
        Debug::Log("No control channel: no secret is set.");
    }
    // The tests read this line to learn the ports.
    std::printf("relay port %d control port %d\n", server.port(), server.controlPort());
    // Output to a pipe is held back in a buffer; without the flush a waiting reader would not see
    // the line while the relay runs.
    std::fflush(stdout);

    // Until these two lines a signal ends the process in the default way. Afterwards it only sets
    // the flag, and Run returns after the round in progress, so that main can finish normally.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    server.Run(stopRequested);
    Debug::Log("Relay stopped.");
    return 0;
}
