#pragma once
// The WebSocket side of the backend: accepts connections, reads one text frame per call, hands it to
// RpcService on a worker thread and writes the answers and pushed events back in order. Each connection
// is served on its own strand of a threaded io_context, so one slow or hostile client holds up no other,
// and a call waiting for the store holds up no network thread.
#include "RpcService.h"

#include <cstddef>
#include <memory>
#include <string>

struct BackendServerOptions {
    std::string listen = "::";      // "::" is every address, IPv4 included
    int port = 27584;               // 0 picks a free port
    size_t threads = 4;             // network threads
    size_t workers = 8;             // threads running the calls; the store should have as many connections
    size_t maxMessage = 64 * 1024;  // bytes of one incoming message; a longer one closes the connection
    size_t maxQueued = 1024;        // outgoing messages a client may leave unread before it is closed
};

class BackendServer {
public:
    explicit BackendServer(RpcService& service);
    ~BackendServer();

    bool Open(const BackendServerOptions& options, std::string& error);
    int port() const;
    // Serves on `threads` threads until Stop.
    void Start();
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
