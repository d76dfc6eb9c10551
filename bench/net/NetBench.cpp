// The host of a 16-member online battle, measured for real: an in-process relay (run between the frames,
// on the game's clock), the game's engine with the battle screen loaded online and hosting, and 15
// humans simulated by relay clients that each ask for their robot and then report it every fixed step,
// walking a circle, with the bytes of the match messages. Each frame runs one fixed step.
//
//   HostFrame      the host's whole frame with all 16 robots on the field: p50/p99/max as shares of
//                  the 20 ms step (goal: p99 at most 0.05), the host's heap allocations per frame, its
//                  upload in bytes per second of game time (the relay messages it hands its sockets), and
//                  how far it shows the members' robots from their latest reports (follow_gap, units),
//                  and the in-process relay's work per frame (relay_share, untimed in the host's figure:
//                  reading the host's messages and forwarding each to its member, on loopback), so that
//                  a change that moves work from the host's frame to the relay shows as such.
//   ReceiveControl one member's Control datagram through the host's receive path (relay client, parser,
//                  the robot's buffer): allocations per message (goal: 0).
//   SendReport     one robot's report fanned out by the host to every human: allocations per report
//                  (goal: 0).
//   BareShift      a bare shift of the robot sync's 40-state buffer: what a received report costs
//                  beyond moving the states (ratio ReceiveControl / BareShift).
#include "Ratio.h"

#include "app/Composition.h"
#include "battle/content/Content.h"
#include "battle/match/BattleScene.h"
#include "battle/match/GamePlayManager.h"
#include "battle/net/ClientThing.h"
#include "battle/net/SyncControlServer.h"
#include "battle/net/messages/MatchMessages.h"
#include "battle/robot/RobotBehaviour.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Runtime.h"
#include "platform/core/Time.h"
#include "profile/PlayerInfoManager.h"
#include "relay_net/MyRelay.h"
#include "relay_net/RelayClock.h"
#include "servers/relay/RelayServer.h"
#include "tests/relay_net/CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace GamePlay;

constexpr int kMembers = 16;
constexpr int kFramesPerSecond = 50;  // one 20 ms fixed step per frame
constexpr double kFixedStep = 1.0 / kFramesPerSecond;
constexpr int32_t kToken = 47;
constexpr const char* kRelayAddress = "::ffff:127.0.0.1";
constexpr double kCreateResend = 1;    // seconds between a member's requests for its robot
constexpr double kJoinLimit = 60;      // seconds of game time for the host and every robot to be there
constexpr float kWalkRadius = 3;       // world units
constexpr float kWalkTurnRate = 1;     // radians per second along the circle
constexpr int kMeasuredFrames = 1500;  // 30 s of battle

// A human on another device: a relay client that asks for its robot, then reports it every step.
struct Member {
    std::unique_ptr<MyRelay> relay;
    double lastCreate = -kCreateResend;
    bool walking = false;
    Vector3 centre;
    float phase = 0;
    Vector3 reported;  // the latest reported position

    // A member walks its circle from where the host spawns its robot, as a player on another device
    // moves on from its spawn point.
    void Receive(MyRelay& from) {
        const Player* self = from.local_player();
        if (!self) return;
        uint16_t members = 0;
        for (const Player& p : from.players())
            if (p.enabled) members = static_cast<uint16_t>(members | (1u << p.id));
        const std::optional<MatchMessage> message =
            ParseMatchMessage(from.RemainingBytes(), {true, 0, members});
        const auto* spawn = message ? std::get_if<SpawnMessage>(&*message) : nullptr;
        if (spawn && spawn->playerId == self->id) walking = false;
    }

    template <class Message>
    void Send(const Message& message) {
        relay->RelayBegin(false, 0);
        WriteMatchMessage(*relay, message);
        relay->RelayEnd();
    }
};

RobotBehaviour* HostRobot(int id) {
    GamePlayManager* match = GamePlayManager::Instance();
    if (!match) return nullptr;
    auto it = match->AllRobots.find(id);
    return it == match->AllRobots.end() ? nullptr : it->second.get();
}

class OnlineRoom {
public:
    bool Start() {
        Debug::SetLevel(LogLevel::Warning);
        engine_ = std::make_unique<Engine>(std::make_unique<VirtualClock>(kFramesPerSecond, 0));
        Random::InitState(1);
        if (!Game::Load(DefaultContentDirectory())) return Fail("the content did not load");
        Game::Compose({.autopilot = true});
        PlayerInfoManager::inst()->singlePlayer = false;

        RoomSpec room;
        room.token = kToken;
        room.size = kMembers;
        room.bots = 0;
        std::string error;
        if (!relay_.core().CreateRoom(room, error)) return Fail(error);
        RelayServerOptions options;
        options.listen = "127.0.0.1";
        options.port = 0;
        options.controlPort = 0;
        if (!relay_.Open(options, error)) return Fail(error);
        GameStartedEventData started;
        started.relay = RelayData{kRelayAddress, relay_.port()};
        started.token = kToken;
        PlayerInfoManager::inst()->gameStartedEventData = started;

        if (!engine_->LoadSceneNow(BattleScene::kSceneName)) return Fail("the battle screen did not load");
        // The host connects first, so that the relay makes it the host.
        while (!(ClientThing::isConnected && ClientThing::IsServer)) {
            if (Time::timeAsDouble() > kJoinLimit) return Fail("the host did not connect as host");
            Frame();
        }
        for (Member& m : members_) {
            m.relay = std::make_unique<MyRelay>(&clock_);
            m.relay->LogStuff = false;
            m.relay->onMessage = [&m](MyRelay& relay, const Player*) { m.Receive(relay); };
            m.relay->connect(kRelayAddress, relay_.port(), kToken);
        }
        while (!AllOnField()) {
            if (Time::timeAsDouble() > kJoinLimit) return Fail("the 16 robots did not reach the field");
            Frame();
        }
        return true;
    }

    // One fixed step of the whole room; returns the wall time of the host's frame and counts its
    // allocations; adds the relay's wall time to `relaySeconds`.
    double Frame(uint64_t* allocations = nullptr, double* relaySeconds = nullptr) {
        const double now = Time::timeAsDouble();
        clock_.Set(static_cast<int32_t>(now * 1000));
        for (Member& m : members_)
            if (m.relay) StepMember(m, now);
        const auto relayStart = std::chrono::steady_clock::now();
        relay_.RunOnce(0);
        const auto relayEnd = std::chrono::steady_clock::now();
        const uint64_t before = CountingAllocator::allocations;
        const auto start = std::chrono::steady_clock::now();
        engine_->RunFrame();
        const auto end = std::chrono::steady_clock::now();
        if (allocations) *allocations += CountingAllocator::allocations - before;
        clock_.Set(static_cast<int32_t>(Time::timeAsDouble() * 1000));
        // The host's messages reach the members, which read them in their next step.
        const auto forwardStart = std::chrono::steady_clock::now();
        relay_.RunOnce(0);
        relay_.RunOnce(0);
        if (relaySeconds) {
            *relaySeconds +=
                std::chrono::duration<double>(relayEnd - relayStart).count() +
                std::chrono::duration<double>(std::chrono::steady_clock::now() - forwardStart).count();
        }
        return std::chrono::duration<double>(end - start).count();
    }

    // The relay and the members take what the host sent, the game clock standing still.
    void Drain() {
        relay_.RunOnce(0);
        for (Member& m : members_)
            if (m.relay) m.relay->update();
    }

    MyRelay* HostRelay() const {
        ClientThing* session = ClientThing::Instance();
        return session ? session->myrelay.get() : nullptr;
    }
    const RelayStats& relayStats() const { return relay_.stats(); }
    int64_t fixedSteps() const { return engine_->fixedStepCount(); }
    // How far the host shows the members' robots from where their members last put them, on average.
    double FollowGap() const {
        double sum = 0;
        int count = 0;
        for (const Member& m : members_) {
            const Player* self = m.relay ? m.relay->local_player() : nullptr;
            RobotBehaviour* robot = self ? HostRobot(self->id) : nullptr;
            if (!m.walking || !robot) continue;
            sum += Vector3::Distance(robot->GetPosition(), m.reported);
            ++count;
        }
        return count ? sum / count : 0;
    }

private:
    static bool Fail(const std::string& why) {
        std::fprintf(stderr, "bench_net: %s\n", why.c_str());
        return false;
    }

    static bool AllOnField() {
        GamePlayManager* match = GamePlayManager::Instance();
        return match && match->AllRobots.size() == kMembers &&
               GamePlayManager::GameStatus == GameStatusEnum::GameRunning;
    }

    void StepMember(Member& m, double now) {
        m.relay->update();
        const Player* self = m.relay->local_player();
        if (!m.relay->connected() || !self) return;
        const int id = self->id;
        RobotBehaviour* robot = HostRobot(id);
        if (!robot) {
            if (now - m.lastCreate < kCreateResend) return;
            m.lastCreate = now;
            m.Send(CreateRequestMessage{id, self->team, "UNIT_" + std::to_string(id % 4), 0});
            return;
        }
        if (!m.walking) {
            // The circle starts where the host put the robot, at its creation or its spawn.
            m.walking = true;
            m.centre = robot->GetPosition() - Vector3{kWalkRadius, 0, 0};
            m.phase = static_cast<float>(-now * kWalkTurnRate);
        }
        const float angle = m.phase + static_cast<float>(now * kWalkTurnRate);
        const float c = std::cos(angle), s = std::sin(angle);
        RobotTransform report;
        report.position = m.centre + Vector3{kWalkRadius * c, 0, kWalkRadius * s};
        report.velocity = Vector3{-kWalkRadius * kWalkTurnRate * s, 0, kWalkRadius * kWalkTurnRate * c};
        report.bodyRotationY =
            std::atan2(report.velocity.x, report.velocity.z) * 180 / std::numbers::pi_v<float>;
        report.bodyRotationVelocity = -kWalkTurnRate * 180 / std::numbers::pi_v<float>;
        report.headRotateY = report.bodyRotationY;
        m.reported = report.position;
        m.Send(ControlMessage{id, report});
    }

    ManualRelayClock clock_;
    RelayServer relay_{&clock_, 5};
    std::unique_ptr<Engine> engine_;
    std::array<Member, kMembers - 1> members_;
};

std::unique_ptr<OnlineRoom> onlineRoom;

OnlineRoom& Room() {
    if (!onlineRoom) {
        onlineRoom = std::make_unique<OnlineRoom>();
        if (!onlineRoom->Start()) std::exit(1);
    }
    return *onlineRoom;
}

double Quantile(std::vector<double> samples, double q) {
    if (samples.empty()) return 0;
    const auto k = static_cast<size_t>(q * static_cast<double>(samples.size() - 1));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(k), samples.end());
    return samples[k];
}

struct FrameFigures {
    double p50 = 0, p99 = 0, max = 0;  // shares of the fixed step
    double allocationsPerFrame = 0;
    double datagramsPerFrame = 0;  // the host's messages, each its own datagram
    double uploadBytesPerSecond = 0;
    double relayShare = 0;  // the relay's wall time per frame, as a share of the fixed step
    double robots = 0;
};
FrameFigures frameFigures;
double datagramsPerReport = 0;  // of one robot's report, fanned out

void HostFrame(benchmark::State& state) {
    OnlineRoom& r = Room();
    MyRelay* host = r.HostRelay();
    if (!host) {
        state.SkipWithError("no relay client on the host");
        return;
    }
    std::vector<double> shares;
    shares.reserve(kMeasuredFrames);
    uint64_t allocations = 0;
    double relaySeconds = 0;
    const uint64_t sentBefore = host->bytes_sent();
    const uint64_t messagesBefore = host->messages_sent();
    const int64_t stepsBefore = r.fixedSteps();
    for (auto _ : state) {
        const double seconds = r.Frame(&allocations, &relaySeconds);
        state.SetIterationTime(seconds);
        shares.push_back(seconds / kFixedStep);
    }
    const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    FrameFigures& f = frameFigures;
    f.p50 = Quantile(shares, 0.5);
    f.p99 = Quantile(shares, 0.99);
    f.max = shares.empty() ? 0 : *std::max_element(shares.begin(), shares.end());
    f.allocationsPerFrame = static_cast<double>(allocations) / frames;
    f.datagramsPerFrame = static_cast<double>(host->messages_sent() - messagesBefore) / frames;
    f.uploadBytesPerSecond = static_cast<double>(host->bytes_sent() - sentBefore) / (frames * kFixedStep);
    f.relayShare = relaySeconds / (frames * kFixedStep);
    f.robots = static_cast<double>(GamePlayManager::Instance()->AllRobots.size());
    state.counters["p50_share"] = f.p50;
    state.counters["p99_share"] = f.p99;
    state.counters["max_share"] = f.max;
    state.counters["allocs_per_frame"] = f.allocationsPerFrame;
    state.counters["upload_B_per_s"] = f.uploadBytesPerSecond;
    state.counters["datagrams_per_frame"] = f.datagramsPerFrame;
    state.counters["relay_share"] = f.relayShare;
    state.counters["robots"] = f.robots;
    state.counters["follow_gap"] = r.FollowGap();
    state.counters["steps_per_frame"] = static_cast<double>(r.fixedSteps() - stepsBefore) / frames;
}
BENCHMARK(HostFrame)->UseManualTime()->Iterations(kMeasuredFrames)->Unit(benchmark::kMicrosecond);

void SetPerItem(benchmark::State& state, uint64_t allocations, const char* name) {
    state.counters["items"] = benchmark::Counter(static_cast<double>(state.iterations()));
    state.counters[name] =
        static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

// A member robot that the host follows, and that member's slot.
int MemberRobot() {
    const int local = ClientThing::LocalPlayerId;
    for (int id = 0; id < kMembers; ++id)
        if (id != local && HostRobot(id)) return id;
    return -1;
}

void ReceiveControl(benchmark::State& state) {
    OnlineRoom& r = Room();
    MyRelay* host = r.HostRelay();
    const int id = MemberRobot();
    if (!host || id < 0) {
        state.SkipWithError("no member robot on the host");
        return;
    }
    // The datagram the relay hands the host for a member's Control: header, sender slot, the message.
    std::array<uint8_t, 128> datagram{};
    WireWriter out(datagram.data(), datagram.size());
    out.WriteInt(RelayWire::MAGIC_i32);
    out.WriteByte(static_cast<uint8_t>(ResponseCodes::RC_CS_MESSAGE));
    out.WriteShort(static_cast<uint16_t>(id));
    const size_t positionAt = out.cursor() + 1 + 4;  // after the id byte and the player id
    RobotTransform report{HostRobot(id)->GetPosition(), {1, 0, 0}, 90, 0, 90};
    WriteMatchMessage(out, ControlMessage{id, report});
    const size_t size = out.cursor();
    WireWriter position(datagram.data() + positionAt, 12);
    host->ProcessDatagram(datagram.data(), size);
    const uint64_t before = CountingAllocator::allocations;
    for (auto _ : state) {
        report.position.x += 1e-4f;
        position.SetCursor(0);
        position.WriteVec3(report.position);
        host->ProcessDatagram(datagram.data(), size);
    }
    SetPerItem(state, CountingAllocator::allocations - before, "allocs_per_message");
}
BENCHMARK(ReceiveControl);

void SendReport(benchmark::State& state) {
    OnlineRoom& r = Room();
    ClientThing* session = ClientThing::Instance();
    RobotBehaviour* robot = HostRobot(MemberRobot());
    SyncControlServer* sync = robot ? robot->GetComponent<SyncControlServer>() : nullptr;
    if (!session || !sync) {
        state.SkipWithError("no robot sync on the host");
        return;
    }
    session->ServerSendRobotTransform(sync->CreateReport(), sync->PlayerId);
    const uint64_t before = CountingAllocator::allocations;
    const uint64_t messagesBefore = session->myrelay->messages_sent();
    for (auto _ : state) {
        session->ServerSendRobotTransform(sync->CreateReport(), sync->PlayerId);
        // The session's datagrams wait for the end of the frame: they leave here, timed.
        session->myrelay->Flush();
        // Untimed, so that the datagrams go into sockets that are read, as in a battle.
        state.PauseTiming();
        r.Drain();
        state.ResumeTiming();
    }
    SetPerItem(state, CountingAllocator::allocations - before, "allocs_per_report");
    datagramsPerReport = static_cast<double>(session->myrelay->messages_sent() - messagesBefore) /
                         static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["datagrams_per_report"] = datagramsPerReport;
}
BENCHMARK(SendReport);

void BareShift(benchmark::State& state) {
    std::array<SyncControlServer::State, SyncControlServer::kBufferSize> buffer{};
    double t = 0;
    for (auto _ : state) {
        std::copy_backward(buffer.begin(), buffer.end() - 1, buffer.end());
        buffer[0].timestamp = t += 1e-3;
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    state.counters["items"] = benchmark::Counter(static_cast<double>(state.iterations()));
}
BENCHMARK(BareShift);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* num, const char* den) {
        auto n = reporter.times.find(num), d = reporter.times.find(den);
        if (n != reporter.times.end() && d != reporter.times.end() && d->second > 0)
            std::printf("ratio %s / %s = %.2f\n", num, den, n->second / d->second);
    };
    ratio("ReceiveControl", "BareShift");
    if (const FrameFigures& f = frameFigures; f.robots > 0) {
        std::printf(
            "host frame (%d members, %.0f robots), share of the %.0f ms step: p50 %.4f, p99 %.4f "
            "(goal 0.05), max %.4f\n",
            kMembers, f.robots, kFixedStep * 1e3, f.p50, f.p99, f.max);
        std::printf("host allocations per frame = %.1f; host upload = %.0f bytes/s in %.0f datagrams/s\n",
                    f.allocationsPerFrame, f.uploadBytesPerSecond, f.datagramsPerFrame * kFramesPerSecond);
        std::printf("relay work per frame (in process, not in the host's figure) = %.4f of the step\n",
                    f.relayShare);
        // What the frame's sends cost at SendReport's time per datagram (on loopback a send also runs the
        // receiving side of the network stack).
        if (auto send = reporter.times.find("SendReport");
            send != reporter.times.end() && datagramsPerReport > 0) {
            const double perDatagram = send->second / datagramsPerReport;
            std::printf(
                "one datagram sent = %.0f ns; the frame's %.0f sends at that cost = %.4f of the step\n",
                perDatagram, f.datagramsPerFrame, f.datagramsPerFrame * perDatagram / (kFixedStep * 1e9));
        }
    }
    if (onlineRoom) {
        const RelayStats& s = onlineRoom->relayStats();
        std::printf("relay: %llu datagrams received, %llu forwarded, %llu dropped\n",
                    static_cast<unsigned long long>(s.datagrams.load()),
                    static_cast<unsigned long long>(s.forwarded.load()),
                    static_cast<unsigned long long>(s.Dropped()));
    }
    onlineRoom.reset();
    benchmark::Shutdown();
    return 0;
}
