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

// How an id is quoted in a sentence: a text in quotes, a number as it is.
std::string Quoted(const std::string& id) { return fmt::format("\"{}\"", id); }
std::string Quoted(int id) { return std::to_string(id); }

// One kind of content file: a folder of files, each giving one record under an id of its own.
template <class Data, class Id>
struct ContentKind {
    const char* folder;                     // "arenas", under the content directory
    const char* idField;                    // the field that gives the id
    const char* idName;                     // the id in "no file gives the scene Map3"
    Data (*read)(const ContentNode& root);  // throws ContentError on the first fault
    Id (*id)(const Data& data);
    void (*registerData)(std::shared_ptr<const Data> data);
    // The ids the game needs, knowing the ones the files give.
    std::vector<Id> (*required)(const std::map<Id, std::string>& given);
};

// Reads the kind's files in name order and registers each record that read without fault, in that
// order; then tells what the game needs and no file gives.
template <class Data, class Id>
std::vector<std::shared_ptr<const Data>> LoadKind(const std::filesystem::path& contentDir,
                                                  const ContentKind<Data, Id>& kind) {
    const int faultsBefore = g_loaded.faults;
    std::vector<std::shared_ptr<const Data>> loaded;
    std::map<Id, std::string> given;  // id -> the file that gives it
    for (auto& path : JsonFiles(contentDir, kind.folder)) {
        ++g_loaded.files;
        const std::string shown = Shown(contentDir, path);
        try {
            auto data = std::make_shared<const Data>(ContentNode::ReadFile(path, shown, kind.read));
            const Id id = kind.id(*data);
            if (auto [it, fresh] = given.emplace(id, shown); !fresh) {
                Fault(fmt::format("{}: {} {} is already given by {}", shown, kind.idField, Quoted(id),
                                  it->second));
                continue;
            }
            kind.registerData(data);
            loaded.push_back(std::move(data));
        } catch (const ContentError& e) {
            Fault(e.what());
        }
    }
    // What is missing is told only when every file could be read: a faulty file is the likely giver.
    if (g_loaded.faults == faultsBefore)
        for (const Id& id : kind.required(given))
            if (!given.contains(id))
                Fault(fmt::format("{}: no file gives {} {}", Shown(contentDir, contentDir / kind.folder),
                                  kind.idName, id));
    return loaded;
}

const ContentKind<ArenaData, std::string> kArenas{
    .folder = "arenas",
    .idField = "scene",
    .idName = "the scene",
    .read = ArenaContent::Read,
    .id = [](const ArenaData& arena) { return arena.scene; },
    .registerData = ArenaContent::Register,
    .required =
        [](const std::map<std::string, std::string>&) {
            std::vector<std::string> scenes;
            for (int id = 0; id < ArenaContent::kArenaCount; ++id)
                scenes.push_back(fmt::format("{}{}", ArenaContent::kSceneStem, id));
            scenes.emplace_back(ArenaContent::kTutorialScene);
            return scenes;
        },
};

const ContentKind<RobotModelData, int> kRobots{
    .folder = "robots",
    .idField = "robotId",
    .idName = "robotId",
    .read = RobotTemplates::Read,
    .id = [](const RobotModelData& robot) { return robot.values.robotId; },
    .registerData = RobotTemplates::Register,
    // The numeric id indexes the robot types' tables, and the bot roster uses models 0 to 3.
    .required =
        [](const std::map<int, std::string>& given) {
            std::vector<int> ids;
            const int highest = std::max(3, given.empty() ? 0 : given.rbegin()->first);
            for (int id = 0; id <= highest; ++id) ids.push_back(id);
            return ids;
        },
};

const ContentKind<PoolData, std::string> kPools{
    .folder = "pools",
    .idField = "key",
    .idName = "the pool",
    .read = PoolContent::Read,
    .id = [](const PoolData& pool) { return pool.key; },
    .registerData = PoolContent::Register,
    // The pools the battle takes its rockets, hit sparks, explosions and kill-feed entries from.
    .required =
        [](const std::map<std::string, std::string>&) {
            return std::vector<std::string>{"Rocket", "Sparks", "RocketExplosion", "MatchLogEvent"};
        },
};

}  // namespace

std::filesystem::path DefaultContentDirectory() { return BRASMORIA_CONTENT_DIR; }

const LoadedContent& GetLoadedContent() { return g_loaded; }

bool LoadContent(const std::filesystem::path& contentDir) {
    g_loaded = {};
    g_loaded.arenas = LoadKind(contentDir, kArenas);
    g_loaded.robots = LoadKind(contentDir, kRobots);
    PoolContent::Clear();
    LoadKind(contentDir, kPools);
    BattleScene::Register();

    return g_loaded.faults == 0;
}

}  // namespace GamePlay
