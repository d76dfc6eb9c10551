// brasmoria: the game client. With a display it plays in a window; --headless runs the same logic on a
// virtual clock with no window and no sound, for simulations, tests and benchmarks.
#include "ProgramOptions.h"
#include "platform/core/Runtime.h"

#include <cstdio>
#include <random>

namespace {

constexpr const char* kStartScene = "Map0";

void RegisterScenes() {}

}  // namespace

int main(int argc, char** argv) {
    RegisterScenes();
    ProgramOptions options;
    if (auto status = ParseProgramOptions(argc, argv, kStartScene, options)) return *status;
    Debug::SetLevel(options.logLevel);

    if (!SceneManager::HasScene(options.scene)) {
        std::string known;
        for (auto& name : SceneManager::SceneNames()) known += (known.empty() ? "" : ", ") + name;
        std::fprintf(stderr, "brasmoria: unknown scene '%s' (scenes: %s)\n", options.scene.c_str(),
                     known.empty() ? "none" : known.c_str());
        return 2;
    }

    std::unique_ptr<Clock> clock;
    if (options.headless) {
        clock = std::make_unique<VirtualClock>(60, options.speed);
    } else {
        Debug::LogWarning("there is no window yet: running the scene without a display on the real clock");
        clock = std::make_unique<RealClock>();
    }
    Engine engine(std::move(clock));
    const uint64_t seed = options.seed.value_or(std::random_device{}());
    Random::InitState(seed);
    Debug::Log("seed: {}", seed);

    if (!engine.LoadSceneNow(options.scene)) return 1;
    if (options.frames) {
        engine.RunFrames(static_cast<int>(*options.frames));
    } else if (options.seconds) {
        engine.RunFor(*options.seconds);
    } else {
        while (!engine.quitRequested()) engine.RunFrame();
    }
    Debug::Log("frames: {}, game time: {:.2f} s, state hash: {:016x}", engine.frameCount(),
               static_cast<double>(engine.timeNs()) / Engine::kNanos, engine.StateHash());
    return 0;
}
