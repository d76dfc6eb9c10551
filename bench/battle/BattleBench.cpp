// Whole single-player battles at maximum speed on one core: the autopilot and five bots, 150 s of match
// clock after the countdown, each battle played to its result panel. Prints the simulated seconds per
// wall second over all battles and the peak resident memory of the process, each next to its goal, and
// the same speed over the thread's processor time, which a busy or throttled machine disturbs less.
#include "app/Composition.h"
#include "battle/content/Content.h"
#include "battle/match/BattleScene.h"
#include "platform/core/Runtime.h"
#include "profile/PlayerInfoManager.h"

#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

constexpr double kSpeedGoal = 500;     // simulated seconds per wall second, at least
constexpr double kMemoryGoalMb = 100;  // peak resident memory, under
constexpr double kGameLimit = 400;     // simulated seconds a battle may take before it counts as stuck

double g_simulated = 0;  // seconds, over every battle of the run
double g_wall = 0;       // seconds
double g_cpu = 0;        // seconds of this thread's processor time
int g_battles = 0;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr size_t kRobots = 6;  // the autopilot's robot and five bots

// One battle on `arena` with `seed`; its simulated seconds, or 0 when it reached no result of six robots.
double PlayBattle(int arena, uint64_t seed) {
    Engine engine(std::make_unique<VirtualClock>(60, 0));
    Random::InitState(seed);
    PlayerInfoManager::inst()->activeArena = arena;
    if (!engine.LoadSceneNow(GamePlay::BattleScene::kSceneName)) return 0;
    Game::BattleResult result;
    if (!Game::PlayToResult(engine, result, kGameLimit) || result.panel()->Rows().size() != kRobots) return 0;
    return Time::timeAsDouble();
}

void BM_FullBattle(benchmark::State& state) {
    uint64_t seed = 1;
    for (auto _ : state) {
        const int arena = static_cast<int>(seed % 4);
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = ThreadSeconds();
        const double simulated = PlayBattle(arena, seed);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        g_cpu += ThreadSeconds() - cpuStart;
        if (simulated <= 0) {
            state.SkipWithError("a battle reached no result of six robots");
            return;
        }
        g_simulated += simulated;
        g_wall += wall;
        ++g_battles;
        ++seed;
    }
    state.counters["sim_s_per_wall_s"] = g_wall > 0 ? g_simulated / g_wall : 0;
}
BENCHMARK(BM_FullBattle)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
    // One core: the figure is per core, whatever the machine has.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu() >= 0 ? sched_getcpu() : 0, &one);
    sched_setaffinity(0, sizeof(one), &one);

    Debug::SetLevel(LogLevel::Warning);
    if (!Game::Load(GamePlay::DefaultContentDirectory())) return 1;
    Game::Compose({.autopilot = true});

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
    const double speed = g_wall > 0 ? g_simulated / g_wall : 0;
    std::printf("battles: %d, simulated %.1f s in %.2f s of wall time on one core\n", g_battles, g_simulated,
                g_wall);
    std::printf("simulated seconds per wall second: %.0fx (goal: at least %.0fx)\n", speed, kSpeedGoal);
    std::printf("simulated seconds per second of processor time: %.0fx\n",
                g_cpu > 0 ? g_simulated / g_cpu : 0);
    std::printf("peak resident memory: %.1f MB (goal: under %.0f MB)\n", peakMb, kMemoryGoalMb);
    return 0;
}
