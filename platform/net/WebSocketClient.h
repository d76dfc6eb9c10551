#pragma once
// A WebSocket client of text frames on its own network thread (Boost.Beast over Asio). `ws://` and
// `wss://` URLs; over TLS the server's certificate is checked against the system's trusted certificates
// (or a given CA file) and must name the host. Nothing here waits on the network: connecting, sending and
// closing start work on the network thread and return.
//
// Notifications run on the network thread, with no lock of ours held: opened once the handshake is done;
// message for each text frame; error with a line saying what failed; closed exactly once per connection
// attempt, last (a failed attempt raises error, then closed). A handler may be changed at any time; one
// notification already on its way may still reach the handler it replaced.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct WebSocketUrl {
    bool secure = false;   // wss
    std::string host{};    // without the brackets of an IPv6 literal
    uint16_t port = 0;     // 80 or 443 when the URL names none
    std::string target{};  // "/" when the URL has no path
};

// False, with `error` saying why, for anything but ws://host[:port][/path] or wss://...
bool ParseWebSocketUrl(std::string_view url, WebSocketUrl& out, std::string& error);

struct WebSocketOptions {
    // A PEM file of certificate authorities trusted besides the system's (tests, private deployments).
    std::string caFile{};
    size_t maxMessageBytes = 16 * 1024 * 1024;  // a longer incoming message ends the connection
    int connectTimeoutMs = 10000;               // resolving, connecting and both handshakes
};

class WebSocketClient {
public:
    using OpenHandler = std::function<void()>;
    using CloseHandler = std::function<void()>;
    using TextHandler = std::function<void(const std::string&)>;

    // A client for `url`, not yet connecting; null, with `error` saying why, for a URL it cannot serve.
    static std::unique_ptr<WebSocketClient> Create(std::string_view url, std::string& error,
                                                   WebSocketOptions options = {});
    // Ends the connection at once, without the closing handshake and without notifications, and waits for
    // the network thread, which by then has nothing left that waits.
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    void SetOnOpen(OpenHandler handler);
    void SetOnClose(CloseHandler handler);
    void SetOnError(TextHandler handler);
    void SetOnMessage(TextHandler handler);

    // Starts the network thread and the connection; false, with `error`, when it was started before or
    // the thread cannot start.
    bool Connect(std::string& error);
    // Queues one text frame; false when the connection is not open.
    bool Send(std::string text);
    // Starts the closing handshake (or abandons the attempt still connecting); closed follows.
    void Close();

    bool IsOpen() const;
    // The closed notification was raised: the network thread has nothing left to do.
    bool Finished() const;

    struct Impl;

private:
    explicit WebSocketClient(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};
