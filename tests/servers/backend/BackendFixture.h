#pragma once
// The backend's tests: a private PostgreSQL in a temporary folder (started once per test program), a
// minimal WebSocket client, and a fixture that runs the real server on a free loopback port over either
// store.
#include "PrivatePostgres.h"
#include "servers/backend/BackendServer.h"
#include "servers/backend/Catalogue.h"
#include "servers/backend/RpcService.h"
#include "servers/backend/Store.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace BackendTest {

using nlohmann::json;

inline constexpr const char* kPass = "test-client-pass-7c1e";

// A WebSocket client with a reader thread: calls wait for their own result; events and other messages
// are kept in arrival order.
class WsClient {
public:
    ~WsClient();
    bool Connect(int port);
    void SendText(const std::string& text);
    void SendBinary(const std::string& bytes);
    // The result of the call, or null after 5 s.
    json Call(const std::string& method, const json& params);
    // The next event named `name` (earlier events are kept), or null after `ms`.
    json WaitEvent(const std::string& name, int ms = 5000);
    // The next message of any kind, or none after `ms`.
    std::optional<std::string> Next(int ms = 5000);
    bool WaitClosed(int ms = 5000);
    int events(const std::string& name);
    void Disconnect();

    // A sign-in with the device id; the result message.
    json SignIn(const std::string& deviceId, const std::string& pass = kPass, int protocol = 1,
                bool ar = false);
    int nextId = 0;

private:
    void ReadLoop();
    boost::asio::io_context io_;
    std::unique_ptr<boost::beast::websocket::stream<boost::asio::ip::tcp::socket>> ws_;
    std::thread reader_;
    std::mutex mutex_;
    std::mutex writeMutex_;
    std::condition_variable arrived_;
    struct Message {
        std::string text;
        json parsed;  // discarded when the text is not JSON
    };
    std::deque<Message> inbox_;
    bool closed_ = false;
};

enum class StoreKind { Sqlite, Postgres };

inline std::string StoreName(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::Sqlite ? "Sqlite" : "Postgres";
}

// A fresh store of the kind, or "" with a skip reason.
std::string NewStoreLink(StoreKind kind, const std::filesystem::path& folder, std::string& skip);

class BackendFixture : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs in SetUp before the service is made: a fixture's own options.
    virtual void BeforeService() {}
    std::unique_ptr<WsClient> Connect();
    // A new signed-in client with its player info.
    std::unique_ptr<WsClient> Player(const std::string& deviceId, json* info = nullptr);

    RpcServiceOptions serviceOptions;
    BackendServerOptions serverOptions;
    std::filesystem::path folder;
    std::string storeLink;
    Catalogue catalogue;
    std::unique_ptr<Store> store;
    std::unique_ptr<RpcService> service;
    std::unique_ptr<BackendServer> server;
};

}  // namespace BackendTest
