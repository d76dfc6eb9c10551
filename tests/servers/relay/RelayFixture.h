/*
 * Lets a test drive a relay server and its clients over loopback and check what each client was
 * told. StartServer comes first, since AddClient needs the port it opened. Clients advance when
 * the test pumps them through Update, PumpUntil or Settle, and their callbacks write down what
 * happened as plain strings to compare. Waiting is measured in wall time, because the shared clock
 * does not move by itself.
 */
#pragma once
// The real relay on a thread, real relay clients on the test's thread, one manual clock for both so
// that timeouts come when the test moves time.
#include "platform/core/Log.h"
#include "relay_net/MyRelay.h"
#include "servers/relay/RelayServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct TestClient {
    std::unique_ptr<MyRelay> relay;
    std::vector<std::string> events;
    std::vector<std::string> messages;  // "from N: b" or "from host: b" per received message
    int finished = 0;
    // Holds a result only once finished is above 0.
    RC_GameFinishedStatus status;
};

class RelayFixture : public ::testing::Test {
protected:
    void TearDown() override {
        // Clients go first, while the server and the clock they point to still exist.
        clients.clear();
        if (server) server->Stop();
    }

    void StartServer(const std::vector<RoomSpec>& rooms, const std::string& secret = "") {
        server = std::make_unique<RelayServer>(&clock, 1234);
        for (const RoomSpec& spec : rooms) {
            std::string error;
            // A failed assertion returns from this function only; the test body goes on unless it
            // checks for the failure.
            ASSERT_TRUE(server->core().CreateRoom(spec, error)) << error;
        }
        RelayServerOptions options;
        options.listen = "127.0.0.1";
        // Port 0 lets the system pick a free one, so parallel runs do not collide; AddClient asks
        // the server for the real number.
        options.port = 0;
        options.controlPort = 0;
        options.controlSecret = secret;
        std::string error;
        ASSERT_TRUE(server->Open(options, error)) << error;
        server->Start();
    }

    TestClient& AddClient(int32_t token) {
        auto c = std::make_unique<TestClient>();
        c->relay = std::make_unique<MyRelay>(&clock);
        // The callbacks keep this raw pointer. It stays good because the client lives on the heap:
        // a growing vector moves the owning pointers, not the clients. For the same reason the
        // returned reference lasts until TearDown.
        TestClient* self = c.get();
        MyRelay& r = *c->relay;
        // Reads just one byte of the message, so a 7 sent by player 2 is recorded as "from 2: 7".
        // A null sender stands for the host.
        r.onMessage = [self](MyRelay& relay, const Player* sender) {
            self->messages.push_back("from " + (sender ? std::to_string(sender->id) : std::string("host")) +
                                     ": " + std::to_string(relay.ReadByte()));
        };
        r.onPlayerJoined = [self](MyRelay&, const Player& p) {
            self->events.push_back("joined " + std::to_string(p.id));
        };
        r.onPlayerExited = [self](MyRelay&, const Player& p) {
            self->events.push_back("exited " + std::to_string(p.id));
        };
        r.onHostChange = [self](MyRelay&, const Player& p, bool changed) {
            self->events.push_back("host " + std::to_string(p.id) + (changed ? " changed" : " same"));
        };
        r.onDisconnect = [self](MyRelay&, DisconnectReasons reason) {
            self->events.push_back("disconnect " + RelayWire::Name(reason));
        };
        // The count shows a repeated finish, while the status keeps the latest one.
        r.onGameFinished = [self](MyRelay&, const RC_GameFinishedStatus& s) {
            ++self->finished;
            self->status = s;
        };
        r.onNewTransaction = [self](MyRelay&, const Player& p, const std::string& item) {
            self->events.push_back("transaction " + std::to_string(p.id) + " " + item);
        };
        // Connects after the callbacks are set, so that no early event is missed.
        r.connect("127.0.0.1", server->port(), token);
        clients.push_back(std::move(c));
        return *clients.back();
    }

    TestClient& Join(int32_t token) {
        TestClient& c = AddClient(token);
        // A failed handshake marks the test as failed but still returns the client.
        EXPECT_TRUE(PumpUntil([&] { return c.relay->connected(); })) << "no handshake";
        return c;
    }

    // Updates the clients (all, or those listed) until `done` or 5 s of wall time.
    bool PumpUntil(const std::function<bool()>& done, std::vector<TestClient*> only = {}) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            // The update comes before the check, so even a condition that already holds costs one
            // update. Clients left out of a non-empty list get no update here, which lets a test
            // keep them silent.
            Update(only);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void Update(const std::vector<TestClient*>& only = {}) {
        if (only.empty()) {
            for (auto& c : clients) c->relay->update();
        } else {
            for (TestClient* c : only) c->relay->update();
        }
    }
    // Lets the relay handle what was sent: waits until its counters stop moving for a moment.
    void Settle(const std::vector<TestClient*>& only = {}) {
        // A start value the counters will not reach keeps the first pass from counting as quiet.
        uint64_t last = ~0ull;
        int quiet = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (quiet < 20 && std::chrono::steady_clock::now() < deadline) {
            Update(only);
            const uint64_t now = server->stats().datagrams + server->stats().frames;
            // Twenty unchanged readings in a row are needed, and a change starts the count again:
            // sums of 7, 7, 9, 9 give 0, 1, 0, 1. After 5 seconds of steady traffic the loop ends
            // without reporting it.
            quiet = now == last ? quiet + 1 : 0;
            last = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    static RoomSpec Room(int32_t token, int size, int bots) {
        RoomSpec spec;
        spec.token = token;
        spec.size = size;
        spec.bots = bots;
        return spec;
    }

    // Declared before the server and clients, which hold its address, so it is destroyed after
    // them.
    ManualRelayClock clock{10000};
    LogCapture log;
    std::unique_ptr<RelayServer> server;
    std::vector<std::unique_ptr<TestClient>> clients;
};
