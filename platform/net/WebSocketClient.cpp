/*
 * Runs one WebSocket connection as a chain of callbacks on a network thread: resolve, connect, TLS
 * for wss, WebSocket handshake, then a read that starts again after each message. The public calls
 * do little themselves: they check atomics or swap handlers under a lock, and post the real work
 * to `io`, so the connection state needs no lock. However the chain ends, Finish raises the closed
 * notification once and sets closedRaised, and callbacks that arrive later return on seeing it. A
 * client is made by Create and can be connected once.
 */
#include "WebSocketClient.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/host_name_verification.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <atomic>
#include <charconv>
#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

constexpr auto IdleTimeout = std::chrono::seconds(30);  // a silent server is pinged at half of it

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool ParseWebSocketUrl(std::string_view url, WebSocketUrl& out, std::string& error) {
    WebSocketUrl parsed;
    std::string_view rest;
    if (StartsWithNoCase(url, "wss://")) {
        parsed.secure = true;
        rest = url.substr(6);
    } else if (StartsWithNoCase(url, "ws://")) {
        rest = url.substr(5);
    } else {
        error = "not a ws:// or wss:// URL";
        return false;
    }
    const size_t pathStart = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, pathStart);
    std::string_view path = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
    if (authority.find('@') != std::string_view::npos) {
        error = "user names in the URL are not supported";
        return false;
    }
    std::string_view portText;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            error = "unclosed '[' in the host";
            return false;
        }
        parsed.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                error = "unexpected text after the host";
                return false;
            }
            portText = after.substr(1);
            if (portText.empty()) {
                error = "empty port";
                return false;
            }
        }
    } else {
        // Without brackets the first colon ends the host, so an IPv6 address must be bracketed:
        // "fe80::1" is read as host "fe80" and port ":1", which fails below as a bad port.
        const size_t colon = authority.find(':');
        parsed.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = authority.substr(colon + 1);
            if (portText.empty()) {
                error = "empty port";
                return false;
            }
        }
    }
    if (parsed.host.empty()) {
        error = "no host";
        return false;
    }
    parsed.port = parsed.secure ? 443 : 80;
    if (!portText.empty()) {
        unsigned port = 0;
        auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // from_chars stops at the first character that is not a digit, so "80x" is caught by
        // `end`, "70000" by the range check, and a number too big for `unsigned` by `ec`.
        if (ec != std::errc() || end != portText.data() + portText.size() || port == 0 || port > 65535) {
            error = "bad port";
            return false;
        }
        parsed.port = static_cast<uint16_t>(port);
    }
    if (path.empty() || path.front() != '/')
        parsed.target = "/" + std::string(path);
    else
        parsed.target = std::string(path);
    if (parsed.target.find('#') != std::string::npos) parsed.target.erase(parsed.target.find('#'));
    out = std::move(parsed);
    return true;
}

// One thread runs io.run(), so callbacks never overlap. They capture `this` raw, which holds
// because the client joins that thread before Impl is destroyed.
struct WebSocketClient::Impl {
    using PlainStream = websocket::stream<beast::tcp_stream>;
    using SecureStream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

    // Declared first so that it outlives everything bound to it.
    asio::io_context io;
    WebSocketUrl url;
    WebSocketOptions options;
    std::optional<ssl::context> tls;

    std::mutex handlersMutex;
    OpenHandler onOpen;
    CloseHandler onClose;
    TextHandler onError;
    TextHandler onMessage;

    std::atomic<bool> started{false};
    std::atomic<bool> open{false};
    std::atomic<bool> finished{false};

    // Network thread only.
    tcp::resolver resolver{io};
    std::optional<PlainStream> plain;
    std::optional<SecureStream> secure;
    beast::flat_buffer buffer;
    std::deque<std::string> outgoing;
    bool writing = false;
    // closeRequested means the caller asked, closing that the closing handshake has begun,
    // closedRaised that the connection is over. Queue still takes texts under the first alone and
    // drops them under the other two.
    bool closeRequested = false;
    bool closing = false;
    bool closedRaised = false;

    std::thread thread;

    // The two stream types need separate code, so `f` is a generic lambda. Start must have made
    // one of them before this is called.
    template <class F>
    void WithStream(F&& f) {
        if (secure)
            f(*secure);
        else
            f(*plain);
    }

    // Calls a copy with the lock released, so a handler can set handlers without a deadlock, and
    // one replaced while it runs is not destroyed in mid-call.
    template <class H, class... A>
    void Raise(H Impl::*handler, A&&... args) {
        H copy;
        {
            std::lock_guard<std::mutex> lock(handlersMutex);
            copy = this->*handler;
        }
        if (copy) copy(std::forward<A>(args)...);
    }

    void Start() {
        if (url.secure)
            secure.emplace(io, *tls);
        else
            plain.emplace(io);
        resolver.async_resolve(url.host, std::to_string(url.port),
                               [this](beast::error_code ec, tcp::resolver::results_type results) {
                                   OnResolved(ec, std::move(results));
                               });
    }

    void OnResolved(beast::error_code ec, tcp::resolver::results_type results) {
        if (closedRaised) return;
        if (ec) return Fail("cannot resolve " + url.host, ec);
        // The cancel in RequestClose cannot take back a success that was already queued, so the
        // request is checked again here and after each later connecting step.
        if (closeRequested) return Finish();
        WithStream([&](auto& ws) {
            auto& socket = beast::get_lowest_layer(ws);
            // This one deadline covers the TCP connect and the TLS handshake, as nothing renews it
            // before StartHandshake turns it off.
            socket.expires_after(std::chrono::milliseconds(options.connectTimeoutMs));
            socket.async_connect(results,
                                 [this](beast::error_code e, const tcp::endpoint&) { OnConnected(e); });
        });
    }

    void OnConnected(beast::error_code ec) {
        if (closedRaised) return;
        if (ec) return Fail("cannot connect to " + HostPort(), ec);
        if (closeRequested) return Finish();
        // Calls are small and wait for their answers: Nagle's delay with the peer's delayed
        // acknowledgement would hold each back by tens of milliseconds.
        WithStream([](auto& ws) {
            beast::error_code ignored;
            beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), ignored);
        });
        if (!secure) return StartHandshake();
        auto& tlsStream = secure->next_layer();
        // The server name goes out for servers with several certificates; an address is not a name.
        beast::error_code notAddress;
        asio::ip::make_address(url.host, notAddress);
        if (notAddress && !SSL_set_tlsext_host_name(tlsStream.native_handle(), url.host.c_str()))
            return Fail(
                "cannot set the TLS server name",
                beast::error_code(static_cast<int>(::ERR_get_error()), asio::error::get_ssl_category()));
        // Takes effect only together with the verify_peer mode set in Create; the handshake then
        // fails when the certificate does not name the host.
        tlsStream.set_verify_callback(ssl::host_name_verification(url.host));
        tlsStream.async_handshake(ssl::stream_base::client, [this](beast::error_code e) {
            if (closedRaised) return;
            if (e) return Fail("TLS handshake with " + HostPort() + " failed", e);
            if (closeRequested) return Finish();
            StartHandshake();
        });
    }

    void StartHandshake() {
        WithStream([&](auto& ws) {
            // The WebSocket layer keeps its own timers from here on; the old TCP deadline, left
            // running, would cut off a working connection.
            beast::get_lowest_layer(ws).expires_never();
            websocket::stream_base::timeout timeout{};
            timeout.handshake_timeout = std::chrono::milliseconds(options.connectTimeoutMs);
            timeout.idle_timeout = IdleTimeout;
            timeout.keep_alive_pings = true;
            ws.set_option(timeout);
            ws.read_message_max(options.maxMessageBytes);
            ws.text(true);
            ws.async_handshake(HostHeader(), url.target, [this](beast::error_code e) { OnHandshake(e); });
        });
    }

    void OnHandshake(beast::error_code ec) {
        if (closedRaised) return;
        if (ec) return Fail("WebSocket handshake with " + HostPort() + " failed", ec);
        // Set before the handler runs, so that a Send from inside it is accepted.
        open = true;
        Raise(&Impl::onOpen);
        if (closeRequested) StartClose();
        Read();
    }

    void Read() {
        WithStream(
            [&](auto& ws) { ws.async_read(buffer, [this](beast::error_code ec, size_t) { OnRead(ec); }); });
    }

    void OnRead(beast::error_code ec) {
        if (closedRaised) return;
        if (ec == websocket::error::closed) return Finish();
        if (ec) {
            // Our own closing handshake cut short by the transport is still a close we asked for.
            if (closing && (ec == asio::error::operation_aborted || ec == beast::error::timeout))
                return Finish();
            return Fail("connection to " + HostPort() + " lost", ec);
        }
        bool text = true;
        WithStream([&](auto& ws) { text = ws.got_text(); });
        // Binary frames carry nothing this client speaks; they are passed over.
        if (text) Raise(&Impl::onMessage, beast::buffers_to_string(buffer.data()));
        // A read appends to the buffer, so without this each message would arrive with the earlier
        // ones in front of it.
        buffer.consume(buffer.size());
        Read();
    }

    // A Beast stream allows one write at a time, so a text that finds one under way waits in the
    // queue until OnWritten reaches it.
    void Queue(std::string text) {
        if (closedRaised || closing) return;
        outgoing.push_back(std::move(text));
        if (!writing) Write();
    }

    // async_write refers to the front string's bytes without copying them, so the string stays in
    // the queue until OnWritten. Adding to the back of a deque does not move it.
    void Write() {
        writing = true;
        WithStream([&](auto& ws) {
            ws.async_write(asio::buffer(outgoing.front()),
                           [this](beast::error_code ec, size_t) { OnWritten(ec); });
        });
    }

    void OnWritten(beast::error_code ec) {
        writing = false;
        if (closedRaised) return;
        if (ec) return Fail("cannot send to " + HostPort(), ec);
        outgoing.pop_front();
        if (!outgoing.empty()) return Write();
        // The queue has drained, so a close that RequestClose put off because of a write can now
        // begin.
        if (closeRequested && open) StartClose();
    }

    void RequestClose() {
        if (closedRaised || closeRequested) return;
        closeRequested = true;
        if (!open) {
            // Still connecting: whatever step is under way is abandoned and completes with an error,
            // which ends the attempt.
            resolver.cancel();
            WithStream([](auto& ws) {
                beast::error_code ignored;
                beast::get_lowest_layer(ws).socket().close(ignored);
            });
            return;
        }
        if (!writing) StartClose();
    }

    void StartClose() {
        if (closing) return;
        closing = true;
        WithStream([&](auto& ws) {
            ws.async_close(websocket::close_code::normal, [this](beast::error_code ec) {
                // Success needs nothing here: the pending read then completes with error::closed,
                // and OnRead calls Finish.
                if (ec && !closedRaised) Finish();
            });
        });
    }

    void Fail(const std::string& what, beast::error_code ec) {
        if (closeRequested && !open) return Finish();  // abandoned at the client's own request
        Raise(&Impl::onError, what + ": " + ec.message());
        Finish();
    }

    // The first call wins and later ones return. Closing the socket and cancelling the resolver
    // make pending operations complete; their callbacks do nothing more, so io.run() runs out of
    // work and the thread ends.
    void Finish() {
        if (closedRaised) return;
        closedRaised = true;
        open = false;
        resolver.cancel();
        if (plain || secure) {
            WithStream([](auto& ws) {
                beast::error_code ignored;
                beast::get_lowest_layer(ws).socket().close(ignored);
            });
        }
        Raise(&Impl::onClose);
        // Set after the handler returns, so Finished() is still false inside the closed handler.
        finished = true;
    }

    // Puts back the brackets that parsing took off: host "::1" with port 443 gives "[::1]:443".
    std::string HostPort() const {
        const bool v6 = url.host.find(':') != std::string::npos;
        return (v6 ? "[" + url.host + "]" : url.host) + ":" + std::to_string(url.port);
    }
    std::string HostHeader() const { return HostPort(); }
};

std::unique_ptr<WebSocketClient> WebSocketClient::Create(std::string_view url, std::string& error,
                                                         WebSocketOptions options) {
    auto impl = std::make_unique<Impl>();
    if (!ParseWebSocketUrl(url, impl->url, error)) return nullptr;
    impl->options = std::move(options);
    if (impl->url.secure) {
        impl->tls.emplace(ssl::context::tls_client);
        beast::error_code ec;
        impl->tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                                   ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1,
                               ec);
        if (!ec) impl->tls->set_default_verify_paths(ec);
        if (ec) {
            error = "cannot read the system's trusted certificates: " + ec.message();
            return nullptr;
        }
        if (!impl->options.caFile.empty()) {
            impl->tls->load_verify_file(impl->options.caFile, ec);
            if (ec) {
                error = "cannot read the certificate authorities in " + impl->options.caFile + ": " +
                        ec.message();
                return nullptr;
            }
        }
        impl->tls->set_verify_mode(ssl::verify_peer, ec);
        if (ec) {
            error = "cannot require the server's certificate: " + ec.message();
            return nullptr;
        }
    }
    return std::unique_ptr<WebSocketClient>(new WebSocketClient(std::move(impl)));
}

WebSocketClient::WebSocketClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Clearing the handlers first keeps a callback still in progress from raising anything new; a
// handler already copied by Raise runs on, and join waits for it. This must not run on the network
// thread, which cannot join itself.
WebSocketClient::~WebSocketClient() {
    {
        std::lock_guard<std::mutex> lock(impl_->handlersMutex);
        impl_->onOpen = nullptr;
        impl_->onClose = nullptr;
        impl_->onError = nullptr;
        impl_->onMessage = nullptr;
    }
    impl_->io.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

void WebSocketClient::SetOnOpen(OpenHandler handler) {
    std::lock_guard<std::mutex> lock(impl_->handlersMutex);
    impl_->onOpen = std::move(handler);
}
void WebSocketClient::SetOnClose(CloseHandler handler) {
    std::lock_guard<std::mutex> lock(impl_->handlersMutex);
    impl_->onClose = std::move(handler);
}
void WebSocketClient::SetOnError(TextHandler handler) {
    std::lock_guard<std::mutex> lock(impl_->handlersMutex);
    impl_->onError = std::move(handler);
}
void WebSocketClient::SetOnMessage(TextHandler handler) {
    std::lock_guard<std::mutex> lock(impl_->handlersMutex);
    impl_->onMessage = std::move(handler);
}

bool WebSocketClient::Connect(std::string& error) {
    if (impl_->started.exchange(true)) {
        error = "the client was connected before";
        return false;
    }
    Impl* impl = impl_.get();
    // Posted before the thread exists, because run() returns at once when it finds no work.
    asio::post(impl->io, [impl] { impl->Start(); });
    try {
        impl->thread = std::thread([impl] { impl->io.run(); });
    } catch (const std::system_error& e) {
        error = std::string("cannot start the network thread: ") + e.what();
        return false;
    }
    return true;
}

// True means the text was handed to the network thread, not that it was sent: if the connection
// ends before Queue runs, the text is dropped.
bool WebSocketClient::Send(std::string text) {
    if (!impl_->open) return false;
    Impl* impl = impl_.get();
    asio::post(impl->io, [impl, text = std::move(text)]() mutable { impl->Queue(std::move(text)); });
    return true;
}

void WebSocketClient::Close() {
    if (!impl_->started || impl_->finished) return;
    Impl* impl = impl_.get();
    asio::post(impl->io, [impl] { impl->RequestClose(); });
}

bool WebSocketClient::IsOpen() const { return impl_->open; }
bool WebSocketClient::Finished() const { return impl_->finished; }
