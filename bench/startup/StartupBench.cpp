// Start-up to the main menu ready for input, headless, split into its phases: content (the battle's
// content and the bots' state graph), connection (the lobby's scenes up to the backend connection's
// outcome), sign-in (up to the connection status), screens (up to the main menu taking input). Each start
// is a process of its own, as a player's is: this program runs itself once per start. Against the bundled
// backend on loopback and offline (nothing listens), each with a first start (the name entry) and
// returning starts; the figures are medians in milliseconds with each phase's share of the whole.
//   bench_startup [--starts N]   (returning starts per road, 7 by default)
#include "app/Composition.h"
#include "app/Lobby.h"
#include "app/LobbyDriver.h"
#include "battle/content/Content.h"
#include "lobby/MainController.h"
#include "lobby/MainMenuController.h"
#include "platform/core/Runtime.h"
#include "platform/core/Settings.h"
#include "profile/PlayerInfoManager.h"
#include "tests/e2e/Child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr const char* kPass = "bench-startup-pass-0c4e";
constexpr const char* kPhaseNames[] = {"content", "connection", "sign-in", "screens"};
// Frames a start may take before it counts as stuck.
constexpr int kFrameLimit = 2'000'000;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One start in this process; prints "phases A B C D" in milliseconds. 0 when the menu became ready.
int Start(const std::string& uri, const std::string& storage, const std::string& name) {
    Debug::SetLevel(LogLevel::Warning);
    Settings::Set("backend.uri_main", uri);
    Settings::Set("storage.dir", storage);
    Settings::Set("backend.client_pass", kPass);
    const auto begin = Clock::now();
    const std::filesystem::path content = GamePlay::DefaultContentDirectory();
    if (!Game::Load(content)) return 1;
    Game::RegisterLobby();
    Game::Compose({});
    PlayerInfoManager::dataFolder = content;
    const auto loaded = Clock::now();
    Engine engine;
    if (!engine.LoadSceneNow("0_Registration")) return 1;
    LobbyDriver* driver = LobbyDriver::inst();
    if (!name.empty()) driver->name = name;
    std::array<Clock::time_point, 3> marks{};
    for (int frame = 0; frame < kFrameLimit; ++frame) {
        engine.RunFrame();
        const MainController* main = MainController::registered();
        const auto now = Clock::now();
        if (main && marks[0] == Clock::time_point{} &&
            (main->webSocketConnectedStatus || main->webSocketDisconnectedStatus))
            marks[0] = now;
        if (main && marks[1] == Clock::time_point{} && (main->online || main->offline)) marks[1] = now;
        if (driver->mainMenus() > 0) {
            marks[2] = now;
            std::printf("phases %.3f %.3f %.3f %.3f\n", Ms(loaded - begin), Ms(marks[0] - loaded),
                        Ms(marks[1] - marks[0]), Ms(marks[2] - marks[1]));
            return 0;
        }
        // Waiting on the network: the frames need not spin the core the backend runs on.
        if (marks[1] == Clock::time_point{}) std::this_thread::sleep_for(50us);
    }
    return 1;
}

// Runs this program for one start; its four phases, or none.
std::optional<std::array<double, 4>> Trial(const char* self, const std::string& uri,
                                           const std::string& storage, const std::string& name) {
    Child child(self, {"--start", uri, storage, name});
    const auto status = child.Wait(120s);
    std::smatch m;
    const std::string out = child.Output();
    if (status != 0 ||
        !std::regex_search(out, m, std::regex("phases ([0-9.]+) ([0-9.]+) ([0-9.]+) ([0-9.]+)"))) {
        std::fprintf(stderr, "a start failed:\n%s\n", out.c_str());
        return std::nullopt;
    }
    return std::array<double, 4>{std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
}

void Report(const char* road, const std::vector<std::array<double, 4>>& starts) {
    if (starts.empty()) return;
    std::array<double, 4> median{};
    for (int p = 0; p < 4; ++p) {
        std::vector<double> values;
        for (const auto& s : starts) values.push_back(s[p]);
        std::sort(values.begin(), values.end());
        median[p] = values[values.size() / 2];
    }
    double total = 0;
    for (double v : median) total += v;
    std::printf("%-28s total %8.1f ms |", road, total);
    for (int p = 0; p < 4; ++p)
        std::printf(" %s %7.1f ms (%4.1f%%)", kPhaseNames[p], median[p],
                    total > 0 ? 100 * median[p] / total : 0);
    std::printf("   [%zu starts]\n", starts.size());
}

std::filesystem::path TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brasmoria-bench-startup-XXXXXX").string();
    return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

void Road(const char* self, const char* label, const std::string& uri, const std::filesystem::path& storage,
          int starts) {
    std::vector<std::array<double, 4>> first, returning;
    if (auto s = Trial(self, uri, storage.string(), "Bench1")) first.push_back(*s);
    for (int i = 0; i < starts; ++i)
        if (auto s = Trial(self, uri, storage.string(), "")) returning.push_back(*s);
    Report((std::string(label) + ", first start").c_str(), first);
    Report((std::string(label) + ", returning").c_str(), returning);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "--start") return Start(argv[2], argv[3], argv[4]);
    int starts = 7;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--starts") starts = std::max(1, std::atoi(argv[i + 1]));

    const std::filesystem::path folder = TempDir();
    if (folder.empty()) return 1;
    std::ofstream(folder / "pass") << kPass << "\n";
    {
        Child backend(BRASMORIA_BACKEND_BIN, {"--listen", "127.0.0.1", "--port", "0", "--db",
                                              "sqlite:" + (folder / "backend.sqlite").string(),
                                              "--client-pass-file", (folder / "pass").string()});
        if (!backend.WaitFor("backend port ", 10s)) return 1;
        std::smatch m;
        const std::string out = backend.Output();
        if (!std::regex_search(out, m, std::regex("backend port (\\d+)"))) return 1;
        Road(argv[0], "bundled backend", "ws://127.0.0.1:" + m[1].str(), folder / "online", starts);
    }
    Road(argv[0], "offline", "ws://127.0.0.1:1", folder / "offline", starts);
    std::filesystem::remove_all(folder);
    return 0;
}
