// brasmoria: the game client. With a display it plays in a window; --headless runs the same logic on a
// virtual clock with no window and no sound, for simulations, tests and benchmarks.
#include "Composition.h"
#include "Lobby.h"
#include "LobbyBattleReport.h"
#include "LobbyDriver.h"
#include "ProgramOptions.h"
#include "RobotTrace.h"
#include "battle/content/ArenaContent.h"
#include "battle/content/Content.h"
#include "battle/content/RobotTemplates.h"
#include "battle/hud/ButtonUsageManager.h"
#include "battle/match/BattleScene.h"
#include "battle/match/GamePlayConstants.h"
#include "battle/score/RequestGameFinish.h"
#include "lobby/SceneController.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Runtime.h"
#include "platform/core/Settings.h"
#include "platform/input/InputSystem.h"
#include "platform/render/gl/RenderSystem.h"
#include "platform/render/gl/Window.h"
#include "platform/storage/Device.h"
#include "profile/GP.h"
#include "profile/PlayerInfoManager.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

namespace {

constexpr const char* kPlayerRobotPrefix = "UNIT_";
// Game seconds a battle may run past its clock before the program gives up waiting for the result.
constexpr double kResultGrace = 60;
// Game seconds an online battle waits after its result for the relay's end of the match.
constexpr double kRelayEndGrace = 5;
// Frames per game second of the virtual clock.
constexpr int kVirtualFps = 60;

// Wall time the program waits at its end for the backend's answers to the calls still out ("game.finish").
constexpr auto kBackendReplyGrace = std::chrono::seconds(3);

void AwaitBackendReplies(ServerWebSocket& backend) {
    const auto end = std::chrono::steady_clock::now() + kBackendReplyGrace;
    while (backend.IsConnected() && !backend.awaitedResults.empty() &&
           std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        backend.Dispatch();
    }
}

bool ApplySettings(const ProgramOptions& options) {
    if (!options.configFile.empty() && !Settings::LoadFile(options.configFile)) return false;
    for (auto& s : options.settings)
        if (!Settings::SetFromText(s)) return false;
    return true;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (auto& name : names) text += (text.empty() ? "" : ", ") + name;
    return text.empty() ? "none" : text;
}

// The arena and robot asked for exist; otherwise one line and false.
bool CheckBattleChoice(const ProgramOptions& options) {
    if (options.arena) {
        const std::string scene =
            std::string(GamePlay::ArenaContent::kSceneStem) + std::to_string(*options.arena);
        if (*options.arena < 0 || !SceneManager::HasScene(scene)) {
            std::vector<std::string> known;
            for (int id = 0; id < 100; ++id)
                if (SceneManager::HasScene(std::string(GamePlay::ArenaContent::kSceneStem) +
                                           std::to_string(id)))
                    known.push_back(std::to_string(id));
            std::fprintf(stderr, "brasmoria: no arena %d (arenas: %s)\n", *options.arena,
                         Joined(known).c_str());
            return false;
        }
    }
    if (options.robot) {
        std::vector<std::string> known;
        bool found = false;
        for (const std::string& path : Resources::List(GamePlay::RobotTemplates::kFolder)) {
            const std::string id = path.substr(path.rfind('/') + 1);
            if (id.rfind(kPlayerRobotPrefix, 0) != 0) continue;
            known.push_back(id);
            found = found || id == *options.robot;
        }
        std::sort(known.begin(), known.end());
        if (!found) {
            std::fprintf(stderr, "brasmoria: no player robot '%s' (robots: %s)\n", options.robot->c_str(),
                         Joined(known).c_str());
            return false;
        }
    }
    return true;
}

void PrintRows(const std::vector<GamePlay::ScoreRow>& rows, bool markLocal) {
    std::printf("%-4s  %-24s  %5s  %6s\n", "Rank", "Name", "Kills", "Deaths");
    for (const GamePlay::ScoreRow& row : rows)
        std::printf("%-4d  %-24s  %5d  %6d%s\n", row.position, row.name.c_str(), row.kills, row.deaths,
                    markLocal && !row.isRedColor ? "  <- you" : "");
}

// The single-player result panel, as a table on stdout.
void PrintResult(const GamePlay::SingleScorePanel& panel) {
    PrintRows(panel.Rows(), true);
    std::printf("Gears: %d\n", panel.FinalGears());
    std::fflush(stdout);
}

// The multiplayer result panel: the outcome, then each team's table, ours first.
void PrintResult(const GamePlay::MultyplayerScorePanel& panel) {
    std::printf("Result: %s\n",
                std::string(GamePlay::MultyplayerScorePanel::OutcomeOf(panel.scoreId).text).c_str());
    std::printf("Your team\n");
    PrintRows(panel.RowsTeam1(), false);
    std::printf("Other team\n");
    PrintRows(panel.RowsTeam2(), false);
    std::printf("Rating: %+d\nGears: %d\n", panel.RaitingChange(), panel.FinalGears());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    ProgramOptions options;
    options.contentDir = GamePlay::DefaultContentDirectory().string();
    if (auto status = ParseProgramOptions(argc, argv, options)) return *status;
    Debug::SetLevel(options.logLevel);
    if (!ApplySettings(options)) return 2;
    if (!Game::Load(options.contentDir)) return 1;
    Game::RegisterLobby();
    options.scene = StartScene(options);
    // A run that starts in the battle scene is a battle of its own, as the battle flags describe it; the
    // lobby's runs read the device's profile and leave a battle back to the main menu.
    const bool lobby = options.scene != GamePlay::BattleScene::kSceneName &&
                       !options.scene.starts_with(GamePlay::ArenaContent::kSceneStem);
    if (lobby) PlayerInfoManager::dataFolder = options.contentDir;

    if (!SceneManager::HasScene(options.scene)) {
        std::fprintf(stderr, "brasmoria: unknown scene '%s' (scenes: %s)\n", options.scene.c_str(),
                     Joined(SceneManager::SceneNames()).c_str());
        return 2;
    }
    if (!CheckBattleChoice(options)) return 2;
    Game::Compose({.autopilot = options.autopilot});

    // A screenshot of a counted run is taken on the virtual clock, so that frame N shows the same moment
    // of the game however fast the machine draws.
    const bool counted = options.frames || options.seconds;
    // Such a run draws only its last frame: software GL under a virtual display takes far longer per frame
    // than the game does, and the picture is all that is kept.
    const bool drawLastOnly = options.screenshot && counted;
    std::unique_ptr<Clock> clock;
    if (options.headless || (options.screenshot && counted))
        clock = std::make_unique<VirtualClock>(kVirtualFps, options.speed);
    else
        clock = std::make_unique<RealClock>();
    Game::RobotTrace trace;  // before the engine, which keeps a pointer to it until its end
    // Also before the engine: the battle's report may still use it while the engine ends the scene.
    std::unique_ptr<GamePlay::BackendGameFinishSender> finishSender;
    Game::LobbyBattleReport lobbyReport;
    Engine engine(std::move(clock));
    // Declared after the engine: they go before it, the renderer before the window that holds its context.
    std::unique_ptr<Window> window;
    std::unique_ptr<InputSystem> input;
    std::unique_ptr<RenderSystem> render;
    if (!options.headless) {
        WindowOptions wo;
        wo.width = options.windowWidth;
        wo.height = options.windowHeight;
        wo.fullscreen = options.fullscreen;
        wo.vsync = !options.screenshot;
        window = Window::Open(wo);
        if (!window) {
            std::fprintf(stderr,
                         "brasmoria: no window could be opened (see the line above); --headless runs "
                         "without one\n");
            return 1;
        }
        input = std::make_unique<InputSystem>(engine);
        input->onSdlEvent += Event<const SDL_Event&>::Listener(window.get(), &Window::HandleEvent);
        render = std::make_unique<RenderSystem>(*window, options.contentDir);
        if (!drawLastOnly) engine.AddSystem(render.get());
        AudioOptions audio;
        audio.openDevice = !options.mute;
        engine.Service<AudioSystem>().Start(audio);
    }
    // Leaving a battle (its back button, the result panel's button) goes back to the main menu when the
    // battle came from the lobby, and ends a battle run.
    if (lobby)
        GamePlay::ButtonUsageManager::OpenMainMenu = [] {
            SceneController::inst()->OpenMainMenuFromGameScene();
        };
    else
        GamePlay::ButtonUsageManager::OpenMainMenu = [&engine] { engine.Quit(); };
    auto running = [&] { return !engine.quitRequested() && !(window && window->quitRequested()); };
    const uint64_t seed = options.seed.value_or(std::random_device{}());
    Random::InitState(seed);
    Debug::Log("seed: {}", seed);

    if (options.arena || options.robot || options.multiplayer)
        ApplyBattleChoice(options, *PlayerInfoManager::inst());
    if (options.multiplayer && !options.relayIp.empty())
        Debug::Log("online battle through the relay at {} port {}", options.relayIp, options.relayPort);

    if (options.traceRobots) {
        if (!trace.Open(*options.traceRobots)) return 1;
        engine.AddSystem(&trace);
    }

    if (!engine.LoadSceneNow(options.scene)) return 1;
    if (lobby) {
        // The lobby's own controllers make the backend connection; battles report over it.
        GamePlay::RegisterGameFinishSender(&lobbyReport);
        LobbyDriver* driver = LobbyDriver::inst();
        driver->name = options.name;
        driver->presses.assign(options.press.begin(), options.press.end());
    }
    // Made after the scene so that it persists across scenes; without --backend nothing connects.
    ServerWebSocket* backend = nullptr;
    if (options.backend && !lobby) {
        backend = ServerWebSocket::inst();
        finishSender =
            std::make_unique<GamePlay::BackendGameFinishSender>(*backend, Device::DeviceUniqueIdentifier());
        GamePlay::RegisterGameFinishSender(finishSender.get());
    }
    const bool battle = options.scene == GamePlay::BattleScene::kSceneName;
    Game::BattleResult result;
    auto drawFromHere = [&] {
        if (drawLastOnly && render) engine.AddSystem(render.get());
    };
    if (options.frames) {
        for (int64_t i = 1; i < *options.frames && running(); ++i) engine.RunFrame();
        drawFromHere();
        if (running()) engine.RunFrame();
    } else if (options.seconds) {
        const int64_t end = engine.timeNs() + static_cast<int64_t>(*options.seconds * Engine::kNanos);
        const int64_t lastFrame = Engine::kNanos / kVirtualFps;
        while (engine.timeNs() + lastFrame < end && running()) engine.RunFrame();
        drawFromHere();
        while (engine.timeNs() < end && running()) engine.RunFrame();
    } else if (battle && options.headless) {
        // A headless battle plays to its result.
        const double limit = GamePlay::GamePlayConstants::GetGameTime() +
                             GamePlay::GamePlayConstants::GetPreparationTime() + kResultGrace;
        if (!Game::PlayToResult(engine, result, limit)) {
            if (result.ConnectionLost()) {
                std::fprintf(stderr,
                             "brasmoria: the connection to the relay was lost after %.1f game seconds; the "
                             "battle ended without a result\n",
                             static_cast<double>(engine.timeNs()) / Engine::kNanos);
                return 1;
            }
            std::fprintf(stderr, "brasmoria: the battle did not reach its result in %.0f game seconds\n",
                         limit);
            return 1;
        }
        Game::AwaitRelayEnd(engine, kRelayEndGrace);
    } else {
        while (running()) engine.RunFrame();
    }
    if (options.screenshot && !render->SaveScreenshot(*options.screenshot)) return 1;
    if (render) {
        engine.RemoveSystem(render.get());
        render.reset();
    }
    if (lobby) backend = ServerWebSocket::registered();
    if (backend) AwaitBackendReplies(*backend);
    Debug::Log("frames: {}, game time: {:.2f} s, state hash: {:016x}", engine.frameCount(),
               static_cast<double>(engine.timeNs()) / Engine::kNanos, engine.StateHash());
    if (!battle) return 0;
    if (auto* single = result.panel()) PrintResult(*single);
    if (auto* multy = result.multyplayerPanel()) PrintResult(*multy);
    return 0;
}
