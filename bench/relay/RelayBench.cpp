// The relay under a full room: 16 members, the host sending every member one Control and one
// ServerRobotInfo per robot each fixed step (16 robots: 512 datagrams a step). It prints
//   - datagrams forwarded per CPU second of the relay's thread, against a plain loopback UDP echo
//     thread measured in the same run (echo_ratio: relay / echo),
//   - the relay client's time per received message and heap allocations per received and per sent
//     message (both should be 0), for datagrams (Arg 0) and for stream frames (Arg 1, stable messages).
#include "platform/core/Log.h"
#include "platform/net/Poll.h"
#include "relay_net/MyRelay.h"
#include "servers/relay/RelayServer.h"
#include "tests/relay_net/CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace {

// Measures what it costs a relay to forward datagrams and a client to receive them, over loopback.
// RelayThread runs the server on its own thread, and JoinRoom connects a full room of clients from
// the benchmark's thread, which also drives all their sends and updates. The forwarding benchmark
// loads the relay and an EchoThread equally, waits for both to go quiet, and stops them before
// reading their CPU times. The receive benchmark lets the relay finish each batch first, so only
// the client is timed. This constant is both the room size and the number of robots.
constexpr int kMembers = 16;
constexpr int32_t kToken = 777;

// Reads the calling thread's own clock, so both readings of a span must be taken on the thread
// being measured. Time spent blocked in a wait adds almost nothing.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The relay on a thread of its own, with the thread's CPU time taken when it stops.
struct RelayThread {
    // Declared before the server, which takes its address. The clients from JoinRoom point to it
    // as well, so they must not outlive this object.
    ManualRelayClock clock;
    RelayServer server{&clock, 99};
    std::atomic<bool> stop{false};
    std::thread thread;
    double cpu = 0;

    RelayThread() {
        RoomSpec spec;
        spec.token = kToken;
        spec.size = kMembers;
        std::string error;
        server.core().CreateRoom(spec, error);
        RelayServerOptions options;
        options.listen = "127.0.0.1";
        // Port 0 lets the system pick a free port; JoinRoom asks the server which one it got.
        options.port = 0;
        if (!server.Open(options, error)) std::abort();
        thread = std::thread([this] {
            const double start = ThreadCpuSeconds();
            server.Run(stop);
            cpu = ThreadCpuSeconds() - start;
        });
    }
    // Must be called exactly once before destruction: destroying a joinable std::thread ends the
    // program, and a second join throws. The join also makes the thread's write to cpu visible
    // here, so a plain double is enough.
    double Stop() {
        stop = true;
        thread.join();
        return cpu;
    }
};

// A bare echo: every datagram goes back to its sender, drained in the same batches as the relay's.
struct EchoThread {
    UdpSocket socket;
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> echoed{0};
    std::thread thread;
    double cpu = 0;

    EchoThread() {
        std::string error;
        NetAddress any;
        NetAddress::Resolve("127.0.0.1", 0, AddressFamily::IPv4, any, error);
        if (!socket.Open(AddressFamily::IPv4, error) || !socket.Bind(any, error)) std::abort();
        socket.SetBufferSizes(4 * 1024 * 1024);
        thread = std::thread([this] {
            const double start = ThreadCpuSeconds();
            uint8_t buffer[4096];
            std::vector<PollEntry> poll(1, PollEntry{socket.handle()});
            while (!stop.load(std::memory_order_relaxed)) {
                PollSockets(poll, 20);
                // The cap of 512, one step's worth of datagrams, brings the loop back to the stop
                // flag even under constant traffic. An empty socket ends the batch sooner.
                for (int i = 0; i < 512; ++i) {
                    NetAddress from;
                    NetIo io = socket.Receive(buffer, sizeof(buffer), &from);
                    if (io.status != NetStatus::Ok) break;
                    socket.SendTo(from, buffer, io.bytes);
                    echoed.fetch_add(1, std::memory_order_relaxed);
                }
            }
            cpu = ThreadCpuSeconds() - start;
        });
    }
    double Stop() {
        stop = true;
        thread.join();
        return cpu;
    }
};

// Joins the clients one at a time, updating each until it is connected. Callers rely on the order:
// they use entry 0 as the host and entry 1 as receiver 1. The deadline uses real time, since the
// clients' own clock is a manual one.
std::vector<std::unique_ptr<MyRelay>> JoinRoom(RelayThread& relay) {
    std::vector<std::unique_ptr<MyRelay>> clients;
    for (int i = 0; i < kMembers; ++i) {
        clients.push_back(std::make_unique<MyRelay>(&relay.clock));
        clients.back()->LogStuff = false;
        clients.back()->connect("127.0.0.1", relay.server.port(), kToken);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!clients.back()->connected() && std::chrono::steady_clock::now() < deadline) {
            clients.back()->update();
        }
        if (!clients.back()->connected()) std::abort();
    }
    return clients;
}

// One robot's Control message as the match layer writes it: id, then the 36-byte movement state.
void WriteControl(MyRelay& host, uint16_t receiver, int robot, bool stable = false) {
    host.RelayBegin(stable, receiver);
    // The message takes 41 bytes: 1 for the id, 4 for the robot, 24 for two vectors and 12 for
    // three floats. The handler in BM_ClientReceive reads them in this same order.
    host.WriteByte(4);
    host.WriteInt(robot);
    host.WriteVec3({1.0f * robot, 0.5f, 2.0f});
    host.WriteVec3({0.1f, 0, 0.2f});
    host.WriteFloat(90);
    host.WriteFloat(0);
    host.WriteFloat(45);
    host.RelayEnd();
}

void WriteRobotInfo(MyRelay& host, uint16_t receiver, int robot) {
    host.RelayBegin(false, receiver);
    host.WriteByte(11);
    host.WriteInt(robot);
    host.WriteFloat(100);
    host.WriteInt(2);
    host.WriteInt(1);
    host.RelayEnd();
}

// Waits until `counter` stops moving (the thread behind it drained its socket).
template <class F>
void Drain(F counter) {
    uint64_t last = counter();
    // Returns after 20 unchanged readings in a row, about 40 ms of quiet; a change restarts the
    // count.
    for (int quiet = 0; quiet < 20;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const uint64_t now = counter();
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
}

void BM_RelayForwardingVsEcho(benchmark::State& state) {
    Debug::SetLevel(LogLevel::Warning);
    RelayThread relay;
    auto clients = JoinRoom(relay);
    MyRelay& host = *clients[0];
    EchoThread echo;

    // The echo's load: the same sizes from one plain socket.
    UdpSocket sender;
    std::string error;
    NetAddress echoAddress;
    NetAddress::Resolve("127.0.0.1", echo.socket.LocalPort(), AddressFamily::IPv4, echoAddress, error);
    sender.Open(AddressFamily::IPv4, error);
    sender.Connect(echoAddress, error);
    // The last terms, 41 and 17, are the bytes written by WriteControl and WriteRobotInfo. Change
    // them together, or the echo no longer carries the same load.
    uint8_t control[9 + 2 + 41] = {};
    uint8_t info[9 + 2 + 17] = {};

    const RelayStats& stats = relay.server.stats();
    const uint64_t forwardedBefore = stats.forwarded;
    uint64_t sent = 0;
    uint64_t sendAllocations = 0;
    for (auto _ : state) {
        const uint64_t before = CountingAllocator::allocations;
        for (int robot = 0; robot < kMembers; ++robot) {
            for (uint16_t slot = 0; slot < kMembers; ++slot) {
                WriteControl(host, slot, robot);
                WriteRobotInfo(host, slot, robot);
            }
        }
        // Taken before the echo's sends, so that only the relay client's sending is counted.
        sendAllocations += CountingAllocator::allocations - before;
        for (int i = 0; i < kMembers * kMembers; ++i) {
            sender.Send(control, sizeof(control));
            sender.Send(info, sizeof(info));
        }
        sent += 2 * kMembers * kMembers;
    }
    Drain([&] { return stats.forwarded.load(); });
    Drain([&] { return echo.echoed.load(); });
    const double relayCpu = relay.Stop();
    const double echoCpu = echo.Stop();
    const double forwarded = static_cast<double>(stats.forwarded - forwardedBefore);
    const double echoed = static_cast<double>(echo.echoed);

    state.counters["relay_fwd_per_cpu_s"] = forwarded / relayCpu;
    state.counters["echo_per_cpu_s"] = echoed / echoCpu;
    // Dividing by CPU time allows for threads that were busy for different spans. A million
    // forwarded in 2 s against 900000 echoed in 1.5 s is 500000 / 600000, or about 0.83.
    state.counters["echo_ratio"] = (forwarded / relayCpu) / (echoed / echoCpu);
    state.counters["relay_took"] =
        forwarded / static_cast<double>(sent);  // share the relay thread kept up with
    state.counters["allocs_per_sent_msg"] = static_cast<double>(sendAllocations) / static_cast<double>(sent);
    state.SetItemsProcessed(static_cast<int64_t>(sent));
    clients.clear();
}
// Real time decides the run length because much of the work happens on other threads, which this
// thread's CPU time leaves out.
BENCHMARK(BM_RelayForwardingVsEcho)->Unit(benchmark::kMicrosecond)->MinTime(2.0)->UseRealTime();

void BM_ClientReceive(benchmark::State& state) {
    Debug::SetLevel(LogLevel::Warning);
    RelayThread relay;
    auto clients = JoinRoom(relay);
    MyRelay& host = *clients[0];
    MyRelay& client = *clients[1];
    const bool stable = state.range(0) != 0;
    uint64_t received = 0;
    float checksum = 0;
    client.onMessage = [&](MyRelay& r, const Player*) {
        r.ReadByte();
        r.ReadInt();
        const Vector3 position = r.ReadVec3();
        const Vector3 velocity = r.ReadVec3();
        checksum += position.x + velocity.z + r.ReadFloat() + r.ReadFloat() + r.ReadFloat();
        ++received;
    };
    const RelayStats& stats = relay.server.stats();
    constexpr int kBatch = 64;
    uint64_t timedAllocations = 0;
    uint64_t timedMessages = 0;
    double timedNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The target is set before sending, because the relay may start forwarding while the batch
        // is still being written. Waiting for it keeps the relay's work out of the timed part.
        const uint64_t target = stats.forwarded + kBatch;
        for (int i = 0; i < kBatch; ++i) WriteControl(host, 1, i % kMembers, stable);
        while (stats.forwarded < target) std::this_thread::yield();
        const uint64_t expected = received + kBatch;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const uint64_t before = CountingAllocator::allocations;
        while (received < expected) client.update();
        timedAllocations += CountingAllocator::allocations - before;
        // A separate clock around the receive loop keeps the cost of pausing and resuming out of
        // ns_per_msg. A batch of 64 taking 12800 ns gives 200 ns per message.
        timedNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        timedMessages += kBatch;
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["ns_per_msg"] = timedNs / static_cast<double>(timedMessages);
    state.counters["allocs_per_msg"] =
        static_cast<double>(timedAllocations) / static_cast<double>(timedMessages);
    state.SetItemsProcessed(static_cast<int64_t>(timedMessages));
    relay.Stop();
    clients.clear();
}
BENCHMARK(BM_ClientReceive)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
