// Loads every content file (battlefields, robot models, pools, the bots' state graph), builds every
// battlefield and every robot template headless, and prints one line per problem. Exit status 1 when
// there is any.
#include "battle/content/Content.h"
#include "battle/content/ContentCheck.h"
#include "bot_ai/BotAi.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    CLI::App app{"Checks the game's content: battlefields, robot templates, pools, the bots' state graph"};
    std::string contentDir = GamePlay::DefaultContentDirectory().string();
    app.add_option("--content", contentDir, "content directory")->capture_default_str();
    CLI11_PARSE(app, argc, argv);

    // Every error line, from the loader or from the runtime while checking, is a problem to print.
    Debug::SetLevel(LogLevel::Off);
    LogCapture log;
    std::vector<std::string> problems;
    auto takeLog = [&] {
        for (const LogLine& line : log.Lines())
            if (line.level == LogLevel::Error) problems.push_back(line.text);
        log.Clear();
    };

    GamePlay::LoadContent(contentDir);
    // The bots' machines go into the bot templates checked below.
    BotAi::Install(contentDir);
    takeLog();
    const GamePlay::LoadedContent& content = GamePlay::GetLoadedContent();
    const int files = content.files + 1;  // and the state graph
    {
        Engine engine;
        for (auto& arena : content.arenas) {
            for (auto& p : GamePlay::CheckArenaScene(*arena)) problems.push_back(p);
            takeLog();
        }
        for (auto& robot : content.robots) {
            for (auto& p : GamePlay::CheckRobotTemplates(*robot)) problems.push_back(p);
            takeLog();
        }
    }
    takeLog();

    for (auto& p : problems) fmt::print("{}\n", p);
    if (problems.empty()) {
        fmt::print("content: {} files OK\n", files);
        return 0;
    }
    fmt::print("content: {} problems in {} files\n", problems.size(), files);
    return 1;
}
