/*
 * Accepts connections on one background thread that runs io_ and does all the socket work, so
 * sessions need no locks of their own. Calls from the test thread either post work to that thread
 * or use mutex_, which guards the settings, the received texts and the counters. An accepted
 * connection passes through the optional TLS handshake, the WebSocket handshake and the greeting,
 * then loops over reading, recording and answering. A session stays alive through the handlers it
 * has pending, and the latest one also through latest_.
 */
#pragma once
// A small WebSocket server for the client's tests, on a free loopback port and its own thread: it records
// every text it receives, answers through a responder the test gives, pushes texts the test asks for
// (to the latest connection) and can end its connections. Plain or TLS with the test certificates.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace WebSocketTesting {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

// The test certificates: a private authority and a server certificate it signed for the name
// "localhost" only (no address), so that "wss://127.0.0.1" fails the name check even when trusted.
inline std::filesystem::path CertificateFolder() {
    // Without the variable the path is relative to the working directory, so the tests then have
    // to run from the top of the source tree.
    const char* root = std::getenv("BRASMORIA_SOURCE_DIR");
    return std::filesystem::path(root ? root : ".") / "tests/platform/net/certs";
}

// Polls `done` until it holds or `seconds` pass; the network runs on other threads.
template <class P>
bool WaitUntil(P done, double seconds = 5.0) {
    // The condition is tested before the clock, so one that already holds returns without
    // sleeping, and it is tried at least once even with a zero timeout. It runs on the calling
    // thread and must read shared state safely.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class WebSocketTestServer {
public:
    using Responder = std::function<std::vector<std::string>(const std::string&)>;

    // The order matters: the certificates are loaded before a connection can be accepted, and
    // Accept comes before the thread starts because run() returns at once when it has no work. The
    // acceptor already listens on its free port by then, so port() and Url() are valid as soon as
    // the constructor returns.
    explicit WebSocketTestServer(bool tls = false)
        : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
        if (tls) {
            tls_.emplace(ssl::context::tls_server);
            tls_->use_certificate_chain_file((CertificateFolder() / "server.pem").string());
            tls_->use_private_key_file((CertificateFolder() / "server.key").string(), ssl::context::pem);
        }
        Accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~WebSocketTestServer() {
        // stop() makes run() return without waiting for open connections, and no closing handshake
        // is sent. The join must follow before the members that the thread uses are destroyed.
        io_.stop();
        thread_.join();
    }

    uint16_t port() const { return acceptor_.local_endpoint().port(); }
    // The scheme follows the server's mode. The host is up to the caller, so that a test can
    // choose which name is checked against the certificate.
    std::string Url(const std::string& host = "127.0.0.1") const {
        return std::string(tls_ ? "wss://" : "ws://") + host + ":" + std::to_string(port());
    }

    void SetResponder(Responder responder) {
        std::lock_guard<std::mutex> lock(mutex_);
        responder_ = std::move(responder);
    }
    // Texts sent on each connection as soon as it opens.
    void SetGreeting(std::vector<std::string> texts) {
        std::lock_guard<std::mutex> lock(mutex_);
        greeting_ = std::move(texts);
    }
    // Sends the texts, in order, on the latest connection.
    void Push(std::vector<std::string> texts) {
        // latest_ and Queue belong to the server thread, so the texts are moved into a task for
        // it. The call returns before anything is sent, and texts are dropped if no connection is
        // open.
        asio::post(io_, [this, texts = std::move(texts)] {
            if (latest_)
                for (const std::string& text : texts) latest_->Queue(text);
        });
    }
    void Push(std::string text) { Push(std::vector<std::string>{std::move(text)}); }
    // Ends every open connection with the closing handshake.
    void CloseConnections() {
        asio::post(io_, [this] {
            // Sessions that are already gone fail to lock and are skipped.
            for (auto& weak : sessions_)
                if (auto session = weak.lock()) session->Close();
        });
    }

    std::vector<std::string> Received() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    // Counts TCP connections as they arrive, before any handshake, so it includes those whose
    // handshake fails.
    int Accepted() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return accepted_;
    }
    // Counts connections that completed the WebSocket handshake and have not ended yet.
    int Open() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return open_;
    }

private:
    // A common base lets plain and TLS sessions share the same lists. They are held by shared_ptr
    // because the handlers need to extend their lifetime.
    struct Session : std::enable_shared_from_this<Session> {
        explicit Session(WebSocketTestServer& server) : server(server) {}
        virtual ~Session() = default;
        virtual void Run() = 0;
        virtual void Queue(std::string text) = 0;
        virtual void Close() = 0;
        WebSocketTestServer& server;
    };

    template <class Stream>
    struct StreamSession : Session {
        template <class... A>
        StreamSession(WebSocketTestServer& server, A&&... args)
            : Session(server), ws(std::forward<A>(args)...) {}

        void Run() override {
            // The handlers capture self to keep the session alive until the operation completes.
            // When a handshake fails no further operation is started, so the session goes away by
            // itself.
            auto self = this->shared_from_this();
            // Chosen at compile time because the layer under a plain stream has no async_handshake
            // to call.
            if constexpr (std::is_same_v<Stream, websocket::stream<beast::ssl_stream<beast::tcp_stream>>>) {
                ws.next_layer().async_handshake(ssl::stream_base::server, [this, self](beast::error_code ec) {
                    if (!ec) AcceptWebSocket();
                });
            } else {
                AcceptWebSocket();
            }
        }
        void AcceptWebSocket() {
            auto self = this->shared_from_this();
            ws.async_accept([this, self](beast::error_code ec) {
                if (ec) return;
                {
                    std::lock_guard<std::mutex> lock(server.mutex_);
                    ++server.open_;
                }
                // Must be set before the greeting is queued, since Queue drops texts while open is
                // false.
                open = true;
                server.latest_ = self;
                std::vector<std::string> greeting;
                {
                    std::lock_guard<std::mutex> lock(server.mutex_);
                    greeting = server.greeting_;
                }
                for (std::string& text : greeting) Queue(std::move(text));
                Read();
            });
        }
        void Read() {
            auto self = this->shared_from_this();
            ws.async_read(buffer, [this, self](beast::error_code ec, size_t) {
                // A normal close by the peer also arrives here as an error code, so this is the
                // one place where a session is counted out.
                if (ec) {
                    Ended();
                    return;
                }
                std::string text = beast::buffers_to_string(buffer.data());
                // async_read appends to the buffer, so without this the next text would start with
                // the previous one.
                buffer.consume(buffer.size());
                Responder responder;
                {
                    // The text is recorded before any reply goes out, so a test that has seen the
                    // reply will find it in Received. The responder is copied and then called
                    // without the lock, because mutex_ is not recursive and a responder may call
                    // methods that take it.
                    std::lock_guard<std::mutex> lock(server.mutex_);
                    server.received_.push_back(text);
                    responder = server.responder_;
                }
                if (responder)
                    for (std::string& reply : responder(text)) Queue(std::move(reply));
                Read();
            });
        }
        void Queue(std::string text) override {
            if (!open) return;
            outgoing.push_back(std::move(text));
            // Beast allows one write at a time, and the front of the queue is the one in progress.
            // With three texts queued in a row, only the first starts Write; the other two are
            // sent from its completion handler.
            if (outgoing.size() == 1) Write();
        }
        void Write() {
            auto self = this->shared_from_this();
            ws.text(true);
            // The buffer points into the front string, so it is popped only after the write
            // completes. Adding to the back of a deque does not move that string.
            ws.async_write(asio::buffer(outgoing.front()), [this, self](beast::error_code ec, size_t) {
                if (ec) return;
                outgoing.pop_front();
                if (!outgoing.empty()) Write();
            });
        }
        void Close() override {
            if (!open) return;
            auto self = this->shared_from_this();
            // Only starts the handshake. The session counts as open until the pending read reports
            // the end and calls Ended.
            ws.async_close(websocket::close_code::normal, [self](beast::error_code) {});
        }
        void Ended() {
            // Keeps open_ balanced: it goes down only for a session that was counted, and only
            // once.
            if (!open) return;
            open = false;
            std::lock_guard<std::mutex> lock(server.mutex_);
            --server.open_;
        }

        Stream ws;
        beast::flat_buffer buffer;
        std::deque<std::string> outgoing;
        bool open = false;
    };

    void Accept() {
        acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
            // An error ends the chain of accepts, since the next one is started only at the end of
            // this handler.
            if (ec) return;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ++accepted_;
            }
            std::shared_ptr<Session> session;
            if (tls_)
                session =
                    std::make_shared<StreamSession<websocket::stream<beast::ssl_stream<beast::tcp_stream>>>>(
                        *this, std::move(socket), *tls_);
            else
                session = std::make_shared<StreamSession<websocket::stream<beast::tcp_stream>>>(
                    *this, std::move(socket));
            // Held weakly, so this list does not keep finished sessions alive.
            sessions_.push_back(session);
            session->Run();
            Accept();
        });
    }

    std::optional<ssl::context> tls_;  // first: the streams made with it go before it
    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::thread thread_;
    std::vector<std::weak_ptr<Session>> sessions_;  // server thread only
    std::shared_ptr<Session> latest_;               // server thread only

    // Guards the members below it, which both threads use. It is mutable so that the const getters
    // can lock it.
    mutable std::mutex mutex_;
    Responder responder_;
    std::vector<std::string> greeting_;
    std::vector<std::string> received_;
    int accepted_ = 0;
    int open_ = 0;
};

}  // namespace WebSocketTesting
