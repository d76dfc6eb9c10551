// The robot sync's hot paths on a real battle screen, as the host runs them: buffering one received
// report (a `Control` message for another human's robot) and building and sending one robot's report.
// Each prints its heap allocations per report (goal: 0) and its time per report, and the run prints
//   - the buffering against a bare shift of the same 40-state array (buffer / shift),
//   - the host's share of a 20 ms fixed step for 16 members: 15 humans' reports buffered and 16 robots'
//     reports built and sent (host_step_share, goal: a small fraction of 1).
// The sends are those of the message layer; in an offline session they stop at IsReadyToSend.
#include "Ratio.h"

#include "battle/content/Content.h"
#include "battle/match/BattleScene.h"
#include "battle/match/EventManager.h"
#include "battle/match/GamePlayManager.h"
#include "battle/net/ClientThing.h"
#include "battle/net/SyncControlServer.h"
#include "battle/robot/RobotBehaviour.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "tests/relay_net/CountingAllocator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace GamePlay;

constexpr int kMembers = 16;
constexpr double kFixedStep = 0.02;  // seconds

// One online battle as its host, with one robot of another human, for the whole run.
struct HostBattle {
    std::unique_ptr<Engine> engine;
    GamePlayManager* match = nullptr;
    SyncControlServer* sync = nullptr;
    ClientThing* session = nullptr;

    HostBattle() {
        Debug::SetLevel(LogLevel::Warning);
        if (!LoadContent(DefaultContentDirectory())) std::abort();
        engine = std::make_unique<Engine>();
        if (!engine->LoadSceneNow(BattleScene::kSceneName)) std::abort();
        bool created = false;
        EventManager::StartListening(EventManagerDataBase::b_CreateGame,
                                     EventManager::BoolListener(this, [&](bool) { created = true; }));
        for (int i = 0; i < 600 && !created; ++i) engine->RunFrame();
        match = GamePlayManager::Instance();
        session = ClientThing::Instance();
        if (!created || !match || !session) std::abort();
        ClientThing::Online = true;
        ClientThing::IsServer = true;
        ClientThing::LocalPlayerId = 0;
        match->CreateRobot(1, "BOT_1", 1, "member", 0);
        engine->RunFrames(5);
        sync = match->AllRobots[1]->GetComponent<SyncControlServer>();
        if (!sync) std::abort();
    }
};

HostBattle& Battle() {
    static HostBattle battle;
    return battle;
}

void SetPerReport(benchmark::State& state, uint64_t allocations) {
    state.counters["items"] = benchmark::Counter(static_cast<double>(state.iterations()));
    state.counters["allocs_per_report"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}

void BufferReport(benchmark::State& state) {
    HostBattle& b = Battle();
    RobotTransform report{b.match->AllRobots[1]->GetPosition(), {1, 0, 0}, 10, 0, 0};
    b.match->SyncRobotTransform(1, report);
    const uint64_t before = CountingAllocator::allocations;
    for (auto _ : state) {
        report.position.x += 1e-4f;
        b.match->SyncRobotTransform(1, report);
    }
    SetPerReport(state, CountingAllocator::allocations - before);
}
BENCHMARK(BufferReport);

// The bare shift of the same array: what buffering costs beyond moving the states.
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

void SendReport(benchmark::State& state) {
    HostBattle& b = Battle();
    b.session->ServerSendRobotTransform(b.sync->CreateReport(), b.sync->PlayerId);
    const uint64_t before = CountingAllocator::allocations;
    for (auto _ : state) b.session->ServerSendRobotTransform(b.sync->CreateReport(), b.sync->PlayerId);
    SetPerReport(state, CountingAllocator::allocations - before);
}
BENCHMARK(SendReport);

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
    ratio("BufferReport", "BareShift");
    // The reporter keeps times per report in nanoseconds, the benchmarks' default unit.
    auto buffer = reporter.times.find("BufferReport"), report = reporter.times.find("SendReport");
    if (buffer != reporter.times.end() && report != reporter.times.end()) {
        const double stepNs = (kMembers - 1) * buffer->second + kMembers * report->second;
        std::printf("host_step_share (16 members) = %.6f of the %.0f ms step\n", stepNs / (kFixedStep * 1e9),
                    kFixedStep * 1e3);
    }
    benchmark::Shutdown();
    return 0;
}
