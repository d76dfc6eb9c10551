#pragma once
// A faulty link of our own between game clients and the relay, on loopback: it listens on one port for
// UDP and TCP, as the relay does, and forwards each client's datagrams and stream to the relay. Faults:
// a share of datagrams dropped in each direction, every datagram held back by a random delay, and a cut
// that drops every datagram and closes every stream (new streams are refused) until it is lifted.
#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct LinkFaults {
    double dropRate = 0;  // 0..1, for each datagram in either direction
    int jitterMs = 0;     // each datagram waits a uniform 0..2*jitterMs: the mean delay is jitterMs
};

class LinkProxy {
public:
    LinkProxy();
    ~LinkProxy();
    LinkProxy(const LinkProxy&) = delete;
    LinkProxy& operator=(const LinkProxy&) = delete;

    // Listens on a free loopback port and forwards to the relay at 127.0.0.1:`relayPort`.
    bool Start(uint16_t relayPort, uint64_t seed, std::string& error);
    uint16_t port() const { return port_; }

    void SetFaults(LinkFaults faults);
    void Cut(bool cut);

    uint64_t forwarded() const { return forwarded_; }
    uint64_t dropped() const { return dropped_; }

private:
    struct State;
    void Run();

    std::unique_ptr<State> state_;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> forwarded_{0};
    std::atomic<uint64_t> dropped_{0};
    std::thread thread_;
};
