/*
 * Fills a shared table with copies of the robot templates and looks them up by name.
 */
#include "LoadResourcesManager.h"

#include "platform/core/Log.h"

namespace GamePlay {

void LoadResourcesManager::Awake() {
    for (const std::string& path : Resources::List(robotPath))
        if (const Template* t = Resources::Load(path)) allRobotsResources.insert_or_assign(t->name(), *t);
}

// GetRobotPref hands out pointers into this table, so they must not be used once it is cleared.
void LoadResourcesManager::OnDestroy() { allRobotsResources.clear(); }

const Template* LoadResourcesManager::GetRobotPref(std::string_view robotId) {
    auto it = allRobotsResources.find(robotId);
    if (it == allRobotsResources.end()) {
        Debug::LogError("GetRobotPref: no robot template \"{}\"", robotId);
        return nullptr;
    }
    return &it->second;
}

}  // namespace GamePlay
