#include "BackendServer.h"

#include "platform/core/Log.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

class Connection : public RpcPeer, public std::enable_shared_from_this<Connection> {
public:
    Connection(tcp::socket socket, RpcService& service, const BackendServerOptions& options,
               asio::thread_pool::executor_type workers, std::atomic<int>& calls)
        : ws_(std::move(socket)), service_(service), options_(options), workers_(workers), calls_(calls) {}

    void Run() {
        session_.peer = shared_from_this();
        asio::dispatch(ws_.get_executor(), [self = shared_from_this()] { self->Accept(); });
    }

    void Push(std::string text) override {
        asio::post(ws_.get_executor(), [self = shared_from_this(), text = std::move(text)]() mutable {
            self->Queue(std::move(text));
        });
    }

    void Close() override {
        asio::post(ws_.get_executor(), [self = shared_from_this()] { self->CloseNow(); });
    }

    // The server stopped with this connection open: nothing runs any more, so the session lets go of it.
    void Abandon() { session_.peer.reset(); }

private:
    void Accept() {
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws_.read_message_max(options_.maxMessage);
        ws_.async_accept([self = shared_from_this()](beast::error_code ec) {
            if (ec) return;
            self->open_ = true;
            self->Read();
        });
    }

    void Read() {
        ws_.async_read(buffer_,
                       [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        if (ec) {
            if (ec == websocket::error::message_too_big)
                Debug::LogWarning("Connection closed: a message over {} bytes.", options_.maxMessage);
            Finish();
            return;
        }
        if (!ws_.got_text()) {
            buffer_.consume(buffer_.size());
            CloseNow();
            return;
        }
        std::string text = beast::buffers_to_string(buffer_.data());
        buffer_.consume(buffer_.size());
        // The call may wait for the store: it runs on a worker, so that the network threads keep serving
        // the other connections, and a write's answer is made on a worker once it is committed. The next
        // message is read once the call is answered, so a session has one call at a time.
        busy_ = true;
        ++calls_;
        asio::post(workers_, [self = shared_from_this(), text = std::move(text)] {
            const auto workers = self->workers_;
            self->service_.HandleThen(
                self->session_, text,
                [workers](std::function<void()> work) { asio::post(workers, std::move(work)); },
                [self](std::string answer, bool close) {
                    asio::post(self->ws_.get_executor(), [self, answer = std::move(answer), close]() mutable {
                        self->Answered(std::move(answer), close);
                    });
                    --self->calls_;
                });
        });
    }

    void Answered(std::string answer, bool close) {
        busy_ = false;
        if (finished_) {
            Release();
            return;
        }
        if (!answer.empty()) Queue(std::move(answer));
        if (close) {
            CloseNow();
            return;
        }
        Read();
    }

    void Queue(std::string text) {
        if (!open_ || closing_) return;
        if (queue_.size() >= options_.maxQueued) {
            Debug::LogWarning("Connection closed: {} messages left unread.", queue_.size());
            CloseNow();
            return;
        }
        queue_.push_back(std::move(text));
        if (queue_.size() == 1) Write();
    }

    void Write() {
        ws_.text(true);
        ws_.async_write(asio::buffer(queue_.front()),
                        [self = shared_from_this()](beast::error_code ec, size_t) {
                            if (ec) {
                                self->Finish();
                                return;
                            }
                            self->queue_.pop_front();
                            if (!self->queue_.empty()) {
                                self->Write();
                            } else if (self->closing_) {
                                self->SendClose();
                            }
                        });
    }

    // Lets the queued answers go out first, then the close frame.
    void CloseNow() {
        if (closing_ || !open_) return;
        closing_ = true;
        if (queue_.empty()) SendClose();
    }

    void SendClose() {
        ws_.async_close(websocket::close_code::policy_error,
                        [self = shared_from_this()](beast::error_code) { self->Finish(); });
    }

    void Finish() {
        if (finished_) return;
        finished_ = true;
        open_ = false;
        // A call under way still uses the session; it is let go of once that call is answered.
        if (!busy_) Release();
    }

    void Release() {
        service_.Disconnected(session_);
        // Breaks the cycle session -> peer -> connection.
        session_.peer.reset();
    }

    websocket::stream<beast::tcp_stream> ws_;
    RpcService& service_;
    const BackendServerOptions& options_;
    asio::thread_pool::executor_type workers_;
    std::atomic<int>& calls_;  // the server's calls not answered yet
    RpcSession session_;
    beast::flat_buffer buffer_;
    std::deque<std::string> queue_;
    bool open_ = false;
    bool closing_ = false;
    bool finished_ = false;
    bool busy_ = false;  // a call is on a worker
};

}  // namespace

struct BackendServer::Impl {
    explicit Impl(RpcService& s) : service(s) {}

    void AcceptNext() {
        acceptor->async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted) return;
            // Answers are small and each ends a wait: sent at once, not held for Nagle's delay.
            if (!ec) socket.set_option(tcp::no_delay(true), ec);
            if (!ec) {
                auto connection = std::make_shared<Connection>(std::move(socket), service, options,
                                                               workers->get_executor(), calls);
                std::erase_if(connections, [](const std::weak_ptr<Connection>& c) { return c.expired(); });
                connections.push_back(connection);
                connection->Run();
            }
            AcceptNext();
        });
    }

    RpcService& service;
    BackendServerOptions options;
    asio::io_context io;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::vector<std::thread> threads;
    std::unique_ptr<asio::thread_pool> workers;          // runs the calls
    std::atomic<int> calls{0};                           // calls handed to the workers and not answered yet
    std::vector<std::weak_ptr<Connection>> connections;  // touched by the accepting handler and Stop
    int port = 0;
};

BackendServer::BackendServer(RpcService& service) : impl_(std::make_unique<Impl>(service)) {}

BackendServer::~BackendServer() { Stop(); }

bool BackendServer::Open(const BackendServerOptions& options, std::string& error) {
    impl_->options = options;
    beast::error_code ec;
    const auto address = asio::ip::make_address(options.listen, ec);
    if (ec) {
        error = "'" + options.listen + "' is not an address";
        return false;
    }
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(options.port));
    auto acceptor = std::make_unique<tcp::acceptor>(impl_->io);
    if (acceptor->open(endpoint.protocol(), ec); !ec) {
        if (address.is_v6()) acceptor->set_option(asio::ip::v6_only(false), ec);
        acceptor->set_option(asio::socket_base::reuse_address(true), ec);
        ec = {};
        acceptor->bind(endpoint, ec);
    }
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + options.listen + " port " + std::to_string(options.port) + ": " +
                ec.message();
        return false;
    }
    impl_->port = acceptor->local_endpoint().port();
    impl_->acceptor = std::move(acceptor);
    return true;
}

int BackendServer::port() const { return impl_->port; }

void BackendServer::Start() {
    impl_->workers = std::make_unique<asio::thread_pool>(std::max<size_t>(1, impl_->options.workers));
    impl_->AcceptNext();
    const size_t count = std::max<size_t>(1, impl_->options.threads);
    for (size_t i = 0; i < count; ++i) impl_->threads.emplace_back([this] { impl_->io.run(); });
}

void BackendServer::Stop() {
    if (impl_->threads.empty()) return;
    impl_->io.stop();
    for (auto& t : impl_->threads) t.join();
    impl_->threads.clear();
    // The calls still under way end, a write among them once it is committed; their answers go nowhere.
    while (impl_->calls > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    impl_->workers->join();
    impl_->workers.reset();
    for (auto& c : impl_->connections) {
        if (auto connection = c.lock()) connection->Abandon();
    }
    impl_->connections.clear();
    impl_->acceptor.reset();
}
