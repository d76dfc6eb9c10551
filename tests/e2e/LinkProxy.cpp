/*
 * Relays UDP and TCP between clients and one loopback port, applying faults on the way. A single
 * thread runs the loop: it polls the sockets, puts each surviving datagram in a queue ordered by
 * due time, copies stream bytes at once, then sends the datagrams that are due. Each client gets
 * its own upstream socket, which is how replies find their way back. The faults, the cut flag and
 * the stream pairs are shared with the calling threads under the state's mutex. Start comes first,
 * since it binds the sockets and launches the thread.
 */
#include "LinkProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <queue>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// The 32 address bits sit above the 16 port bits, so two different endpoints cannot share a key.
// Both parts stay in network byte order, as the key is only compared.
uint64_t Key(const sockaddr_in& a) { return (uint64_t{a.sin_addr.s_addr} << 16) | a.sin_port; }

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// One client's datagram path: its address and the socket that speaks for it to the relay.
struct UdpPeer {
    sockaddr_in client{};
    int upstream = -1;
};

// One client stream and its stream to the relay.
struct TcpPair {
    int client = -1;
    int upstream = -1;
};

// A datagram waiting for its time. The client address is used only when toClient is set; the other
// way, fd is already connected to the relay. With std::greater the queue's top is the earliest
// due, so random delays can also reorder datagrams.
struct Pending {
    Clock::time_point due;
    int fd;
    bool toClient;
    sockaddr_in client;
    std::vector<uint8_t> bytes;
    bool operator>(const Pending& o) const { return due > o.due; }
};

}  // namespace

struct LinkProxy::State {
    int udp = -1;
    int tcp = -1;
    uint16_t relayPort = 0;
    std::mutex mutex;
    LinkFaults faults;
    bool cut = false;
    std::mt19937_64 random;
    std::map<uint64_t, UdpPeer> peers;
    std::vector<TcpPair> pairs;
    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> pending;

    // The caller holds the mutex, or the loop's thread has already been joined.
    void CloseStreams() {
        for (TcpPair& p : pairs) {
            close(p.client);
            close(p.upstream);
        }
        pairs.clear();
    }
};

LinkProxy::LinkProxy() : state_(std::make_unique<State>()) {}

// The thread must be joined before any socket is closed, as it uses them all. It notices stop_
// within about one poll timeout of 20 ms; datagrams still queued are discarded.
LinkProxy::~LinkProxy() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    state_->CloseStreams();
    for (auto& [key, peer] : state_->peers) close(peer.upstream);
    if (state_->udp >= 0) close(state_->udp);
    if (state_->tcp >= 0) close(state_->tcp);
}

bool LinkProxy::Start(uint16_t relayPort, uint64_t seed, std::string& error) {
    State& s = *state_;
    s.relayPort = relayPort;
    s.random.seed(seed);
    // The relay takes UDP and TCP on one port number; find a number free for both.
    for (int attempt = 0; attempt < 20 && s.tcp < 0; ++attempt) {
        s.udp = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in any = Loopback(0);
        socklen_t length = sizeof any;
        // Port 0 lets the system choose, and getsockname writes the chosen number into the address
        // that the TCP bind below uses again.
        if (s.udp < 0 || bind(s.udp, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 ||
            getsockname(s.udp, reinterpret_cast<sockaddr*>(&any), &length) != 0) {
            error = std::string("proxy udp: ") + std::strerror(errno);
            return false;
        }
        s.tcp = socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        setsockopt(s.tcp, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (bind(s.tcp, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0 || listen(s.tcp, 64) != 0) {
            // The number is taken for TCP. Both sockets are given up, and the -1 in tcp keeps the
            // loop going with a new UDP port.
            close(s.tcp);
            close(s.udp);
            s.tcp = s.udp = -1;
            continue;
        }
        port_ = ntohs(any.sin_port);
    }
    if (s.tcp < 0) {
        error = "proxy: no port free for both UDP and TCP";
        return false;
    }
    // The loop reads each socket until it has nothing left; a blocking one would stop it there
    // with the mutex held.
    NonBlocking(s.udp);
    NonBlocking(s.tcp);
    thread_ = std::thread([this] { Run(); });
    return true;
}

// Applies to datagrams read from now on; those already queued keep the delay they drew.
void LinkProxy::SetFaults(LinkFaults faults) {
    std::lock_guard lock(state_->mutex);
    state_->faults = faults;
}

// Queued datagrams are not removed here. Those that fall due during the cut are dropped by the
// loop, while those due after it is lifted still go out.
void LinkProxy::Cut(bool cut) {
    std::lock_guard lock(state_->mutex);
    state_->cut = cut;
    if (cut) state_->CloseStreams();
}

void LinkProxy::Run() {
    State& s = *state_;
    std::vector<uint8_t> buffer(65536);
    // Queues one datagram under the faults, or drops it.
    auto offer = [&](int fd, bool toClient, const sockaddr_in& client, const uint8_t* data, size_t size) {
        std::uniform_real_distribution<double> unit(0, 1);
        // The draw lies from 0 up to but not including 1, so a rate of 0 drops nothing and 0.2
        // drops about one in five.
        if (s.cut || unit(s.random) < s.faults.dropRate) {
            ++dropped_;
            return;
        }
        // In microseconds: a jitterMs of 20 draws from 0 to 40000, 20 ms on average.
        const int delayUs = s.faults.jitterMs > 0
                                ? std::uniform_int_distribution<int>(0, 2000 * s.faults.jitterMs)(s.random)
                                : 0;
        s.pending.push({Clock::now() + std::chrono::microseconds(delayUs), fd, toClient, client,
                        std::vector<uint8_t>(data, data + size)});
    };
    while (!stop_) {
        std::vector<pollfd> fds{{s.udp, POLLIN, 0}, {s.tcp, POLLIN, 0}};
        std::vector<uint64_t> peerKeys;
        {
            std::lock_guard lock(s.mutex);
            for (auto& [key, peer] : s.peers) {
                fds.push_back({peer.upstream, POLLIN, 0});
                peerKeys.push_back(key);
            }
            for (const TcpPair& p : s.pairs) {
                fds.push_back({p.client, POLLIN, 0});
                fds.push_back({p.upstream, POLLIN, 0});
            }
        }
        // Sleeps until the next datagram is due, but at most 20 ms, so that stop_ is seen in time.
        // One due in 35 ms gives 20, an overdue one gives 0.
        int timeoutMs = 20;
        {
            std::lock_guard lock(s.mutex);
            if (!s.pending.empty()) {
                const auto wait =
                    std::chrono::duration_cast<std::chrono::milliseconds>(s.pending.top().due - Clock::now());
                timeoutMs = std::clamp(static_cast<int>(wait.count()), 0, 20);
            }
        }
        // Polls without the mutex, so SetFaults and Cut need not wait for it. The result only ends
        // the sleep: a cut may have closed streams meanwhile, so the sockets are read afresh under
        // the lock below.
        poll(fds.data(), fds.size(), timeoutMs);

        std::lock_guard lock(s.mutex);
        // Datagrams from clients.
        for (;;) {
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n =
                recvfrom(s.udp, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
            // Only a negative result ends the loop, since a datagram of length zero is valid and
            // is passed on.
            if (n < 0) break;
            // A new address gets an entry whose upstream is still -1, which marks it as needing a
            // socket. The separate socket gives each client its own port towards the relay.
            UdpPeer& peer = s.peers[Key(from)];
            if (peer.upstream < 0) {
                peer.client = from;
                peer.upstream = socket(AF_INET, SOCK_DGRAM, 0);
                const sockaddr_in relay = Loopback(s.relayPort);
                connect(peer.upstream, reinterpret_cast<const sockaddr*>(&relay), sizeof relay);
                NonBlocking(peer.upstream);
            }
            offer(peer.upstream, false, from, buffer.data(), static_cast<size_t>(n));
        }
        // Datagrams from the relay.
        for (size_t i = 0; i < peerKeys.size(); ++i) {
            auto it = s.peers.find(peerKeys[i]);
            if (it == s.peers.end()) continue;
            for (;;) {
                const ssize_t n = recv(it->second.upstream, buffer.data(), buffer.size(), 0);
                if (n < 0) break;
                // Replies leave through the listening socket, so the client sees them come from
                // the address it sent to.
                offer(s.udp, true, it->second.client, buffer.data(), static_cast<size_t>(n));
            }
        }
        // New streams: refused while cut, otherwise joined to a stream of their own to the relay.
        for (;;) {
            const int client = accept(s.tcp, nullptr, nullptr);
            if (client < 0) break;
            if (s.cut) {
                close(client);
                continue;
            }
            const int upstream = socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in relay = Loopback(s.relayPort);
            // Connects while the socket still blocks, so the result is known here; a relay that
            // does not accept costs the client its stream.
            if (connect(upstream, reinterpret_cast<const sockaddr*>(&relay), sizeof relay) != 0) {
                close(upstream);
                close(client);
                continue;
            }
            NonBlocking(client);
            NonBlocking(upstream);
            s.pairs.push_back({client, upstream});
        }
        // Stream bytes both ways, unchanged; either side closing closes the pair.
        for (size_t i = 0; i < s.pairs.size();) {
            TcpPair& p = s.pairs[i];
            bool open = true;
            for (auto [from, to] : {std::pair{p.client, p.upstream}, std::pair{p.upstream, p.client}}) {
                for (;;) {
                    const ssize_t n = recv(from, buffer.data(), buffer.size(), 0);
                    // Unlike with datagrams, zero means that the other side has closed. EAGAIN
                    // only means that nothing more is waiting.
                    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) open = false;
                    if (n <= 0) break;
                    // Loopback buffers are large; a stream that cannot take a whole piece is closed.
                    if (send(to, buffer.data(), static_cast<size_t>(n), MSG_NOSIGNAL) != n) open = false;
                }
            }
            if (open) {
                ++i;
                continue;
            }
            // The index stays put after the erase, because the next pair moves into this place.
            close(p.client);
            close(p.upstream);
            s.pairs.erase(s.pairs.begin() + static_cast<long>(i));
        }
        // Datagrams whose delay is over.
        const auto now = Clock::now();
        while (!s.pending.empty() && s.pending.top().due <= now) {
            // A reference into the queue, so the pop must come after the last use.
            const Pending& d = s.pending.top();
            if (s.cut) {
                ++dropped_;
            } else if (d.toClient) {
                sendto(d.fd, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&d.client),
                       sizeof d.client);
                ++forwarded_;
            } else {
                send(d.fd, d.bytes.data(), d.bytes.size(), 0);
                ++forwarded_;
            }
            s.pending.pop();
        }
    }
}
