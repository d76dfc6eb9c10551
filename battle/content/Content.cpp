#include "Content.h"

#include "PoolContent.h"
#include "battle/match/BattleScene.h"

#include "platform/core/Log.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <system_error>

#ifndef BRASMORIA_CONTENT_DIR
#error "BRASMORIA_CONTENT_DIR names the source tree's content directory"
#endif

namespace GamePlay {

namespace {

LoadedContent g_loaded;

// How messages name a file: from the content directory's own name on ("content/arenas/map0.json").
std::string Shown(const std::filesystem::path& contentDir, const std::filesystem::path& file) {
    std::filesystem::path base = contentDir.lexically_normal();
    if (base.filename().empty()) base = base.parent_path();
    return (base.filename() / file.lexically_relative(base)).generic_string();
}

void Fault(const std::string& line) {
    Debug::LogError(line);
    ++g_loaded.faults;
}

// The *.json files of a folder, by name, or none (with a fault) when the folder is missing.
std::vector<std::filesystem::path> JsonFiles(const std::filesystem::path& contentDir, const char* folder) {
    std::vector<std::filesystem::path> out;
    const std::filesystem::path dir = contentDir / folder;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        Fault(fmt::format("{}: is not a folder", Shown(contentDir, dir)));
        return out;
    }
    for (auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file(ec) && entry.path().extension() == ".json") out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

// False when a file of the folder (or the folder) had a fault.
template <class Read>
bool ForEachFile(const std::filesystem::path& contentDir, const char* folder, Read read) {
    const int faultsBefore = g_loaded.faults;
    for (auto& path : JsonFiles(contentDir, folder)) {
        ++g_loaded.files;
        const std::string shown = Shown(contentDir, path);
        try {
            const nlohmann::ordered_json json = ContentNode::ParseFile(path, shown);
            read(ContentNode(json, shown));
        } catch (const ContentError& e) {
            Fault(e.what());
        }
    }
    return g_loaded.faults == faultsBefore;
}

}  // namespace

std::filesystem::path DefaultContentDirectory() { return BRASMORIA_CONTENT_DIR; }

const LoadedContent& GetLoadedContent() { return g_loaded; }

bool LoadContent(const std::filesystem::path& contentDir) {
    g_loaded = {};

    std::map<std::string, std::string> sceneFiles;
    const bool arenasRead = ForEachFile(contentDir, "arenas", [&](const ContentNode& root) {
        auto arena = std::make_shared<ArenaData>(ArenaContent::Read(root));
        if (auto [it, fresh] = sceneFiles.emplace(arena->scene, arena->file); !fresh)
            root["scene"].Fail(fmt::format("\"{}\" is already given by {}", arena->scene, it->second));
        ArenaContent::Register(arena);
        g_loaded.arenas.push_back(std::move(arena));
    });
    // What is missing is told only when every file could be read: a faulty file is the likely giver.
    std::vector<std::string> scenes;
    for (int id = 0; id < ArenaContent::kArenaCount; ++id)
        scenes.push_back(fmt::format("{}{}", ArenaContent::kSceneStem, id));
    scenes.emplace_back(ArenaContent::kTutorialScene);
    for (auto& scene : scenes)
        if (arenasRead && !sceneFiles.contains(scene))
            Fault(fmt::format("{}: no file gives the scene {}", Shown(contentDir, contentDir / "arenas"),
                              scene));

    std::map<int, std::string> robotFiles;
    const bool robotsRead = ForEachFile(contentDir, "robots", [&](const ContentNode& root) {
        auto robot = std::make_shared<RobotModelData>(RobotTemplates::Read(root));
        if (auto [it, fresh] = robotFiles.emplace(robot->values.robotId, robot->file); !fresh)
            root["robotId"].Fail(fmt::format("{} is already given by {}", robot->values.robotId, it->second));
        RobotTemplates::Register(robot);
        g_loaded.robots.push_back(std::move(robot));
    });
    // The numeric id indexes the robot types' tables, and the bot roster uses models 0 to 3.
    const int highest = std::max(3, robotFiles.empty() ? 0 : robotFiles.rbegin()->first);
    for (int id = 0; id <= highest; ++id)
        if (robotsRead && !robotFiles.contains(id))
            Fault(fmt::format("{}: no file gives robotId {}", Shown(contentDir, contentDir / "robots"), id));

    PoolContent::Clear();
    std::map<std::string, std::string> poolFiles;
    const bool poolsRead = ForEachFile(contentDir, "pools", [&](const ContentNode& root) {
        auto pool = std::make_shared<PoolData>(PoolContent::Read(root));
        if (auto [it, fresh] = poolFiles.emplace(pool->key, pool->file); !fresh)
            root["key"].Fail(fmt::format("\"{}\" is already given by {}", pool->key, it->second));
        PoolContent::Register(pool);
    });
    // The pools the battle takes its rockets, hit sparks, explosions and kill-feed entries from.
    for (const char* key : {"Rocket", "Sparks", "RocketExplosion", "MatchLogEvent"})
        if (poolsRead && !poolFiles.contains(key))
            Fault(fmt::format("{}: no file gives the pool {}", Shown(contentDir, contentDir / "pools"), key));
    BattleScene::Register();

    return g_loaded.faults == 0;
}

}  // namespace GamePlay
