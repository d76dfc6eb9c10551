// brasmoria-backend: the development backend. Accounts, profiles, the shop, friends and battles over
// WebSocket; the data in SQLite (default) or PostgreSQL.
#include "BackendServer.h"
#include "Catalogue.h"
#include "RelayControl.h"
#include "RpcService.h"
#include "Store.h"
#include "platform/core/Log.h"
#include "platform/storage/Device.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {
// Set by the signal handler and polled by the wait loop at the end of main. The handler does
// nothing but this store, because very little else is allowed inside a signal handler.
std::atomic<bool> stopRequested{false};

void OnSignal(int) { stopRequested = true; }

// Reads the whole file into `secret` and cuts the line ends off its tail, so a file saved by an
// editor still matches: "abc\r\n" gives "abc". Spaces, and line ends in the middle, stay part of
// the secret. An unreadable file, or one with nothing left after the cut, returns false with a
// text in `error` that names the file but not its contents.
bool ReadSecret(const std::string& file, const char* what, std::string& secret, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = std::string("cannot read the ") + what + " file '" + file + "'";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    secret = text.str();
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
    if (secret.empty()) {
        error = std::string("the ") + what + " file '" + file + "' is empty";
        return false;
    }
    return true;
}
}  // namespace

// Settings are parsed and checked first; then the secrets, the catalogue, the store and the server
// come up in that order, each needing the ones before it or failing early. Exit code 2 means a bad
// setting, secret file or catalogue, 1 a store or server that did not open, 0 a help request or a
// normal stop.
int main(int argc, char** argv) {
    BackendServerOptions options;
    std::string db;
    std::string passFile;
    std::string catalogueFile = DefaultCataloguePath().string();
    std::string logLevel = "info";
    RpcServiceOptions serviceOptions;
    std::string relayControlHost = "127.0.0.1";
    int relayControlPort = 25358;
    std::string relaySecretFile;

    CLI::App app{"Brasmoria development backend: accounts, shop, friends and battles over WebSocket.",
                 "brasmoria-backend"};
    app.set_config("--config", "", "Settings file (TOML/INI) with the same keys as the flags");
    app.add_option("--listen", options.listen, "Address to listen on (\"::\" is every address)")
        ->capture_default_str();
    app.add_option("--port", options.port, "WebSocket port (0 picks a free one)")
        ->capture_default_str()
        ->check(CLI::Range(0, 65535));
    app.add_option(
        "--db", db,
        "Store: sqlite:PATH or postgresql://... (default: sqlite:backend.sqlite in the data folder)");
    app.add_option("--client-pass-file", passFile,
                   "File holding the client pass (else $BRASMORIA_BACKEND_CLIENT_PASS; without a pass every "
                   "sign-in is refused)");
    app.add_option("--catalogue", catalogueFile,
                   "The catalogue: robots, skins, arenas, shop, battle parameters")
        ->capture_default_str();
    app.add_option("--threads", options.threads, "Network threads serving the connections")
        ->capture_default_str()
        ->check(CLI::Range(1, 256));
    // The same number goes to Store::Open as its connection count, so raising it raises both the
    // threads and the database connections.
    app.add_option("--workers", options.workers,
                   "Threads running the calls against the store, each with a database connection of its own")
        ->capture_default_str()
        ->check(CLI::Range(1, 256));
    app.add_option("--calls-per-second", serviceOptions.callsPerSecond,
                   "Calls one connection may make per second; past that they are answered \"SPAM\"")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    app.add_option("--call-burst", serviceOptions.callBurst, "Calls a quiet connection may make at once")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    app.add_option("--relay-control-host", relayControlHost, "Address of the relay's control channel")
        ->capture_default_str();
    app.add_option("--relay-control-port", relayControlPort, "Port of the relay's control channel")
        ->capture_default_str()
        ->check(CLI::Range(1, 65535));
    app.add_option("--relay-control-secret-file", relaySecretFile,
                   "File holding the relay's control secret (else $BRASMORIA_RELAY_CONTROL_SECRET; without a "
                   "secret there are no online battles)");
    // This address is handed to the players, while --relay-control-host is where the backend
    // itself connects. They differ when the control channel stays on loopback and the players come
    // from other machines.
    app.add_option("--relay-ip", serviceOptions.relayIp, "The relay's address as the players are told it")
        ->capture_default_str();
    app.add_option("--relay-port", serviceOptions.relayPort, "The relay's port as the players are told it")
        ->capture_default_str()
        ->check(CLI::Range(1, 65535));
    app.add_option("--log-level", logLevel, "trace, debug, info, warn, error or off")->capture_default_str();

    try {
        // CLI11 reports --help by an exception as well. CallForHelp derives from ParseError, so
        // its handler must come first, or asking for help would end as an error with code 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "brasmoria-backend: %s (see --help)\n", e.what());
        return 2;
    }

    LogLevel level;
    if (!Debug::ParseLevel(logLevel, level)) {
        std::fprintf(
            stderr,
            "brasmoria-backend: --log-level '%s' is not one of trace, debug, info, warn, error, off\n",
            logLevel.c_str());
        return 2;
    }
    Debug::SetLevel(level);

    std::string error;
    // The file wins over the environment variable: once a file is named, failing to read it ends
    // the program and the variable is not tried. With neither, the pass stays empty and the start
    // goes on with a warning.
    if (!passFile.empty()) {
        if (!ReadSecret(passFile, "client pass", serviceOptions.clientPass, error)) {
            std::fprintf(stderr, "brasmoria-backend: %s\n", error.c_str());
            return 2;
        }
    } else if (const char* env = std::getenv("BRASMORIA_BACKEND_CLIENT_PASS"); env != nullptr) {
        // Taken as it stands: unlike a file's text, the variable's value is not trimmed of line
        // ends.
        serviceOptions.clientPass = env;
    }

    std::string relaySecret;
    if (!relaySecretFile.empty()) {
        if (!ReadSecret(relaySecretFile, "relay control secret", relaySecret, error)) {
            std::fprintf(stderr, "brasmoria-backend: %s\n", error.c_str());
            return 2;
        }
    } else if (const char* env = std::getenv("BRASMORIA_RELAY_CONTROL_SECRET"); env != nullptr) {
        relaySecret = env;
    }
    // Declared before the service, so it is destroyed after it: the options carry a raw pointer,
    // not ownership. Without a secret it stays null, and so does the pointer unless the options
    // set another default.
    std::unique_ptr<RelayControl> relay;
    if (!relaySecret.empty()) {
        relay = std::make_unique<RelayControl>(relayControlHost, relayControlPort, relaySecret);
        serviceOptions.relay = relay.get();
    }

    // The store keeps a reference to this object, so it has to be declared first and outlive the
    // store.
    Catalogue catalogue;
    if (!catalogue.Load(catalogueFile, error)) {
        std::fprintf(stderr, "brasmoria-backend: %s\n", error.c_str());
        return 2;
    }
    // The data folder is looked up only when --db was not given.
    if (db.empty()) db = "sqlite:" + (Device::DataPath() / "backend.sqlite").string();
    auto store = Store::Open(db, catalogue, error, options.workers);
    if (!store) {
        std::fprintf(stderr, "brasmoria-backend: %s\n", error.c_str());
        return 1;
    }
    RpcService service(*store, catalogue, serviceOptions);
    BackendServer server(service);
    if (!server.Open(options, error)) {
        std::fprintf(stderr, "brasmoria-backend: %s\n", error.c_str());
        return 1;
    }
    // The store link may carry a password: only its kind is logged.
    Debug::Log("Backend listening on {} port {}, store {}.", options.listen, server.port(),
               db.starts_with("postgres") ? "PostgreSQL" : db);
    if (serviceOptions.clientPass.empty())
        Debug::LogWarning("No client pass is set: every sign-in is refused.");
    if (relay) {
        Debug::Log("Online battles through the relay's control channel on {} port {}.", relayControlHost,
                   relayControlPort);
    } else {
        Debug::Log("No relay control secret is set: no online battles.");
    }
    // The tests read this line to learn the port.
    std::printf("backend port %d\n", server.port());
    // Standard output into a pipe is buffered in blocks; without the flush a reader waiting for
    // the port would see nothing yet.
    std::fflush(stdout);

    // Before this point either signal ends the process by its default action; from here on it asks
    // for the orderly stop below.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    server.Start();
    service.StartMatchmaking();
    while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Reached within about 50 ms of a signal, the step of the wait loop. Matchmaking stops before
    // the server, the reverse of the start.
    service.StopMatchmaking();
    server.Stop();
    Debug::Log("Backend stopped.");
    return 0;
}
