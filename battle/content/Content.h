#pragma once
// Loading of the content directory: every battlefield in arenas/*.json becomes a registered scene,
// every robot model in robots/*.json three templates under "Robots/", every pool in pools/*.json a
// template under "Pools/" for the battle's pool manager. Each fault is one error line naming the file
// and the field ("content/arenas/map2.json: spawnPoints[4] has no position"); a faulty file registers
// nothing, the others still load.
#include "ArenaContent.h"
#include "RobotTemplates.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace GamePlay {

// The source tree's content directory, where tests and the programs find it from any build directory.
std::filesystem::path DefaultContentDirectory();

// Loads and registers everything; true when no file had a fault and nothing the game needs is missing
// (the scenes "Map0" ... "Map3" and the tutorial's, robot models 0 to 3 without gaps in the ids, the
// battle's four pools).
bool LoadContent(const std::filesystem::path& contentDir);

// What the last LoadContent read without fault.
struct LoadedContent {
    std::vector<std::shared_ptr<const ArenaData>> arenas;
    std::vector<std::shared_ptr<const RobotModelData>> robots;
    int files = 0;   // files looked at
    int faults = 0;  // error lines written
};
const LoadedContent& GetLoadedContent();

}  // namespace GamePlay
