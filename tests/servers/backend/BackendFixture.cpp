/*
 * Runs the real backend inside the test process and talks to it over a WebSocket. SetUp builds a
 * chain of folder, catalogue, store, service and server, in which later links refer to earlier
 * ones, and TearDown takes it down from the other end. In the client, a reader thread puts
 * incoming messages into an inbox; the waiting methods search it under one mutex, take out what
 * they were asked for and leave the rest. Sending has a mutex of its own, so it doesn't hold up
 * the reader. A lost connection sets a flag that ends the waits early.
 */
#include "BackendFixture.h"

namespace BackendTest {

namespace websocket = boost::beast::websocket;
using boost::asio::ip::tcp;

// An empty link has two meanings: with `skip` filled the test is to be skipped, without it the
// creation failed. The SQLite file lies in the test's folder and is deleted with it.
std::string NewStoreLink(StoreKind kind, const std::filesystem::path& folder, std::string& skip) {
    if (kind == StoreKind::Sqlite) return "sqlite:" + (folder / "backend.sqlite").string();
    PrivatePostgres* pg = PrivatePostgres::Get();
    if (!pg) {
        skip = "the PostgreSQL server is not installed (scripts/setup installs it)";
        return {};
    }
    std::string error;
    std::string link = pg->NewDatabase(error);
    // Not fatal, so the empty link still reaches SetUp, whose own check stops the test there.
    if (link.empty()) ADD_FAILURE() << "cannot create a database: " << error;
    return link;
}

// ---- WsClient -------------------------------------------------------------------------------------------

WsClient::~WsClient() { Disconnect(); }

// The TCP connect and the handshake both block and are done when this returns. A failed handshake
// leaves ws_ set but no reader running, which is why Disconnect checks the two separately.
bool WsClient::Connect(int port) {
    try {
        tcp::socket socket(io_);
        socket.connect(
            tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)));
        ws_ = std::make_unique<websocket::stream<tcp::socket>>(std::move(socket));
        ws_->handshake("127.0.0.1", "/");
    } catch (const std::exception&) {
        return false;
    }
    // Started after the handshake, so that two threads never read from the socket at once.
    reader_ = std::thread([this] { ReadLoop(); });
    return true;
}

void WsClient::ReadLoop() {
    for (;;) {
        boost::beast::flat_buffer buffer;
        boost::beast::error_code ec;
        ws_->read(buffer, ec);
        // Locked only after the blocking read; held during it, the lock would keep callers out of
        // the inbox until the next message.
        std::lock_guard lock(mutex_);
        if (ec) {
            // Set under the lock, so a waiter can't miss it between testing its condition and
            // going to sleep.
            closed_ = true;
            arrived_.notify_all();
            return;
        }
        const std::string text = boost::beast::buffers_to_string(buffer.data());
        // With exceptions off, text that isn't JSON becomes a discarded value. A throw here would
        // leave the thread's function and end the whole program.
        inbox_.push_back({text, json::parse(text, nullptr, false)});
        arrived_.notify_all();
    }
}

void WsClient::SendText(const std::string& text) {
    std::lock_guard lock(writeMutex_);
    boost::beast::error_code ec;
    // The text or binary mode stays set on the stream between writes, so both send methods set it
    // anew, under the same lock as the write.
    ws_->text(true);
    // The error is not looked at: after a lost connection, Call returns null because the reader
    // has set closed_.
    ws_->write(boost::asio::buffer(text), ec);
}

void WsClient::SendBinary(const std::string& bytes) {
    std::lock_guard lock(writeMutex_);
    boost::beast::error_code ec;
    ws_->binary(true);
    ws_->write(boost::asio::buffer(bytes), ec);
}

// Answers are matched by id, so they may come in another order than the calls. Other messages stay
// in the inbox for WaitEvent and Next.
json WsClient::Call(const std::string& method, const json& params) {
    const std::string id = std::to_string(nextId++);
    SendText(json{{"id", id}, {"method", method}, {"params", params}}.dump());
    std::unique_lock lock(mutex_);
    json found;
    // The condition is tested before the first sleep, so an answer that is already in the inbox is
    // found. The inbox is searched before closed_ is looked at, so an answer that came just before
    // the close still counts.
    arrived_.wait_for(lock, std::chrono::seconds(5), [&] {
        for (auto it = inbox_.begin(); it != inbox_.end(); ++it) {
            const json& m = it->parsed;
            // The order of the tests matters: reading a missing key of a const json is undefined,
            // so contains() must come first. A message that has a method is an event and not an
            // answer.
            if (m.is_object() && m.contains("id") && m["id"] == id && !m.contains("method")) {
                found = std::move(it->parsed);
                inbox_.erase(it);
                return true;
            }
        }
        return closed_;
    });
    return found;
}

// Takes the oldest match out of the inbox, so a second call with the same name gives the following
// event.
json WsClient::WaitEvent(const std::string& name, int ms) {
    std::unique_lock lock(mutex_);
    json found;
    arrived_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
        for (auto it = inbox_.begin(); it != inbox_.end(); ++it) {
            if (it->parsed.is_object() && it->parsed.value("method", json()) == name) {
                found = std::move(it->parsed);
                inbox_.erase(it);
                return true;
            }
        }
        return closed_;
    });
    return found;
}

int WsClient::events(const std::string& name) {
    std::lock_guard lock(mutex_);
    int n = 0;
    // value() throws on anything but an object, so is_object() has to come first. Events already
    // taken by WaitEvent are not counted.
    for (const Message& m : inbox_) n += m.parsed.is_object() && m.parsed.value("method", json()) == name;
    return n;
}

std::optional<std::string> WsClient::Next(int ms) {
    std::unique_lock lock(mutex_);
    // The second test for an empty inbox covers a wait that was ended by the close. Messages left
    // from before the close are still handed out.
    if (!arrived_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !inbox_.empty() || closed_; }) ||
        inbox_.empty())
        return std::nullopt;
    std::string text = std::move(inbox_.front().text);
    inbox_.pop_front();
    return text;
}

bool WsClient::WaitClosed(int ms) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return closed_; });
}

// The shutdown makes the reader's blocking read fail, which lets join() return; only then may the
// socket be closed and the stream destroyed. A second call finds ws_ empty and does nothing, so
// the destructor can follow an explicit call.
void WsClient::Disconnect() {
    if (!ws_) return;
    boost::beast::error_code ec;
    ws_->next_layer().shutdown(tcp::socket::shutdown_both, ec);
    if (reader_.joinable()) reader_.join();
    ws_->next_layer().close(ec);
    ws_.reset();
}

json WsClient::SignIn(const std::string& deviceId, const std::string& pass, int protocol, bool ar) {
    return Call("auth.bind.device_id", {{"device_id", deviceId},
                                        {"pass", pass},
                                        {"client_info",
                                         {{"protocol_version", protocol},
                                          {"locale", "English"},
                                          {"ar_compatible", ar},
                                          {"device_os", "Android"}}}});
}

// ---- BackendFixture -------------------------------------------------------------------------------------

void BackendFixture::SetUp() {
    char name[] = "/tmp/brasmoria-backend-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable array and not a string
    // literal.
    ASSERT_NE(mkdtemp(name), nullptr);
    folder = name;
    std::string error, skip;
    ASSERT_TRUE(catalogue.Load(DefaultCataloguePath(), error)) << error;
    const std::string link = NewStoreLink(GetParam(), folder, skip);
    // Returns from SetUp with store, service and server still null; TearDown and derived fixtures
    // have to allow for that.
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_FALSE(link.empty());
    storeLink = link;
    store = Store::Open(link, catalogue, error);
    ASSERT_TRUE(store) << error;
    serviceOptions.clientPass = kPass;
    // The last point at which a fixture can change serviceOptions, as the service is built from
    // them next.
    BeforeService();
    service = std::make_unique<RpcService>(*store, catalogue, serviceOptions);
    server = std::make_unique<BackendServer>(*service);
    serverOptions.listen = "127.0.0.1";
    // Port 0 lets the system pick a free one; Connect asks the server for it.
    serverOptions.port = 0;
    ASSERT_TRUE(server->Open(serverOptions, error)) << error;
    server->Start();
}

void BackendFixture::TearDown() {
    // Also runs after a skipped or failed SetUp, when there may be no server. The server goes
    // before the service it uses, and the service before the store.
    if (server) server->Stop();
    server.reset();
    service.reset();
    store.reset();
    std::error_code ec;
    // With an error code given, a folder that can't be deleted doesn't throw and fail the test.
    std::filesystem::remove_all(folder, ec);
}

std::unique_ptr<WsClient> BackendFixture::Connect() {
    auto client = std::make_unique<WsClient>();
    // Not an ASSERT, because those can be used only in functions that return nothing.
    EXPECT_TRUE(client->Connect(server->port()));
    return client;
}

std::unique_ptr<WsClient> BackendFixture::Player(const std::string& deviceId, json* info) {
    auto client = Connect();
    json answer = client->SignIn(deviceId);
    EXPECT_TRUE(answer["error"].is_null()) << answer.dump();
    if (info) *info = answer["result"]["player_info"];
    return client;
}

}  // namespace BackendTest
