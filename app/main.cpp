// brasmoria: the game client. With a display it plays in a window; --headless runs the same logic on a
// virtual clock with no window and no sound, for simulations, tests and benchmarks.
#include "ProgramOptions.h"
#include "battle/Content.h"
#include "platform/core/Runtime.h"
#include "platform/core/Settings.h"

#include <cstdio>
#include <random>

namespace {

// Until the lobby exists the game starts on a battlefield.
constexpr const char* kStartScene = "Map0";

bool ApplySettings(const ProgramOptions& options) {
    if (!options.configFile.empty() && !Settings::LoadFile(options.configFile)) return false;
    for (auto& s : options.settings) Settings::SetFromText(s);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ProgramOptions options;
    options.scene = kStartScene;
    options.contentDir = GamePlay::DefaultContentDirectory().string();
    if (auto status = ParseProgramOptions(argc, argv, options)) return *status;
    Debug::SetLevel(options.logLevel);
    if (!ApplySettings(options)) return 2;
    if (!GamePlay::LoadContent(options.contentDir)) {
        std::fprintf(stderr, "brasmoria: the content in %s has faults (see the lines above)\n",
                     options.contentDir.c_str());
        return 1;
    }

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
