// The test link itself: what passes, what a fault drops, what a cut closes.
#include "LinkProxy.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Echoes datagrams and stream bytes on one port, as a stand-in for the relay.
struct Echo {
    int udp = socket(AF_INET, SOCK_DGRAM, 0);
    int tcp = socket(AF_INET, SOCK_STREAM, 0);
    uint16_t port = 0;
    std::atomic<bool> stop{false};
    std::thread thread;

    Echo() {
        sockaddr_in a = Loopback(0);
        socklen_t length = sizeof a;
        bind(udp, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(udp, reinterpret_cast<sockaddr*>(&a), &length);
        port = ntohs(a.sin_port);
        bind(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(tcp, 4);
        thread = std::thread([this] {
            std::vector<int> streams;
            char buffer[2048];
            while (!stop) {
                std::vector<pollfd> fds{{udp, POLLIN, 0}, {tcp, POLLIN, 0}};
                for (int s : streams) fds.push_back({s, POLLIN, 0});
                if (poll(fds.data(), fds.size(), 10) <= 0) continue;
                if (fds[0].revents & POLLIN) {
                    sockaddr_in from{};
                    socklen_t l = sizeof from;
                    const ssize_t n =
                        recvfrom(udp, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &l);
                    if (n > 0)
                        sendto(udp, buffer, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), l);
                }
                if (fds[1].revents & POLLIN) streams.push_back(accept(tcp, nullptr, nullptr));
                for (size_t i = 2; i < fds.size(); ++i) {
                    if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
                    const ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, 0);
                    if (n > 0) send(fds[i].fd, buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
                }
            }
            for (int s : streams) close(s);
        });
    }
    ~Echo() {
        stop = true;
        thread.join();
        close(udp);
        close(tcp);
    }
};

// Sends `count` datagrams through the link and counts the echoes that come back within a second.
int RoundTrips(uint16_t port, int count) {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in to = Loopback(port);
    connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    // Paced like a game's traffic and read as it comes, so that no socket buffer overflows and only the
    // link drops.
    int received = 0;
    int value;
    for (int i = 0; i < count; ++i) {
        send(s, &i, sizeof i, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        while (recv(s, &value, sizeof value, MSG_DONTWAIT) == sizeof value) ++received;
    }
    pollfd p{s, POLLIN, 0};
    while (received < count && poll(&p, 1, 1000) > 0) {
        if (recv(s, &value, sizeof value, 0) == sizeof value) ++received;
    }
    close(s);
    return received;
}

}  // namespace

TEST(LinkProxyTest, DatagramsPassDropAndStopAtACut) {
    Echo echo;
    LinkProxy proxy;
    std::string error;
    ASSERT_TRUE(proxy.Start(echo.port, 1, error)) << error;

    EXPECT_EQ(RoundTrips(proxy.port(), 200), 200);

    // A fifth dropped each way: about 64 % of round trips survive.
    proxy.SetFaults({.dropRate = 0.2, .jitterMs = 20});
    const int survived = RoundTrips(proxy.port(), 1000);
    EXPECT_GT(survived, 540) << proxy.forwarded() << " forwarded, " << proxy.dropped() << " dropped";
    EXPECT_LT(survived, 740);

    proxy.SetFaults({});
    proxy.Cut(true);
    EXPECT_EQ(RoundTrips(proxy.port(), 50), 0);
    proxy.Cut(false);
    EXPECT_EQ(RoundTrips(proxy.port(), 50), 50);
}

TEST(LinkProxyTest, ACutClosesTheStreamAndRefusesNewOnesUntilLifted) {
    Echo echo;
    LinkProxy proxy;
    std::string error;
    ASSERT_TRUE(proxy.Start(echo.port, 1, error)) << error;
    auto openStream = [&] {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in to = Loopback(proxy.port());
        EXPECT_EQ(connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
        return s;
    };
    // True when `s` echoes a byte; false when it was closed (or stays silent for a second).
    auto echoes = [](int s) {
        const char byte = 'x';
        send(s, &byte, 1, MSG_NOSIGNAL);
        pollfd p{s, POLLIN, 0};
        char back = 0;
        return poll(&p, 1, 1000) > 0 && recv(s, &back, 1, 0) == 1 && back == 'x';
    };

    const int stream = openStream();
    EXPECT_TRUE(echoes(stream));
    proxy.Cut(true);
    EXPECT_FALSE(echoes(stream));
    close(stream);
    const int refused = openStream();
    EXPECT_FALSE(echoes(refused));
    close(refused);

    proxy.Cut(false);
    const int again = openStream();
    EXPECT_TRUE(echoes(again));
    close(again);
}
