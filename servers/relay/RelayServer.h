#pragma once
// The development relay's sockets around RelayCore: one UDP socket and one TCP listener on the same
// address and port, the member streams, and the backend's control channel. Runs on one thread,
// either the caller's (Run) or its own (Start/Stop).
#include "ControlChannel.h"
#include "RelayCore.h"
#include "platform/net/Poll.h"
#include "platform/net/TcpSocket.h"
#include "platform/net/UdpSocket.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct RelayServerOptions {
    std::string listen = "::";  // UDP and TCP; "::" is every address, IPv4 included
    int port = 25357;           // 0: a free port (read it back with port())
    std::string controlListen = "127.0.0.1";
    int controlPort = 25358;    // 0: a free port
    std::string controlSecret;  // empty: no control channel
};

class RelayServer final : private RelayOutput {
public:
    // `clock` null: the steady clock; `seed` 0: a random seed for tokens and challenges.
    explicit RelayServer(const RelayClock* clock = nullptr, uint64_t seed = 0);
    ~RelayServer() override;
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    bool Open(const RelayServerOptions& options, std::string& error);
    int port() const { return udp_.LocalPort(); }
    int controlPort() const { return control_ ? control_->port() : 0; }

    // The room logic; touch it from the server's thread only, or before Start.
    RelayCore& core() { return core_; }
    const RelayStats& stats() const { return core_.stats(); }

    // One round: waits at most `timeoutMs` for traffic, handles it, runs the timers.
    void RunOnce(int timeoutMs);
    void Run(const std::atomic<bool>& stop);
    void Start();
    void Stop();

private:
    struct Connection {
        TcpStream stream;
        bool closing = false;  // closes once its queue is written
        int32_t closingSince = 0;
    };

    void SendDatagram(const NetAddress& to, const uint8_t* data, size_t size) override;
    void SendFrame(StreamId stream, const uint8_t* data, size_t size) override;
    void CloseStream(StreamId stream) override;
    void ReceiveDatagrams();
    void AcceptStreams();
    void ServiceConnection(StreamId id, Connection& c, const PollEntry& e);

    std::unique_ptr<SteadyRelayClock> ownClock_;
    const RelayClock& clock_;
    RelayCore core_;
    UdpSocket udp_;
    TcpListener listener_;
    std::unique_ptr<ControlChannel> control_;
    std::unordered_map<StreamId, Connection> connections_;
    std::vector<StreamId> failed_;  // streams whose write failed inside a core call
    StreamId nextStream_ = 1;
    std::vector<PollEntry> poll_;
    std::vector<StreamId> pollIds_;
    std::array<uint8_t, 2 * RelayWire::CR_MaxSize> datagram_{};
    std::array<uint8_t, 16 * 1024> streamBuffer_{};
    std::thread thread_;
    std::atomic<bool> stop_{false};
};
