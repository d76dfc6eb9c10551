#include "LoadResourcesManager.h"

#include "platform/core/Log.h"
#include "platform/core/Template.h"

const Template* LoadResourcesManager::GetRobotPref(std::string_view robotId) {
    auto found = allRobotsResources.find(robotId);
    if (found == allRobotsResources.end()) {
        Debug::LogError("Method: 'GetRobotPref', Message: 'no robot template {}'", robotId);
        return nullptr;
    }
    return found->second;
}

void LoadResourcesManager::Awake() {
    for (const std::string& path : Resources::List(robotPath))
        if (const Template* robot = Resources::Load(path)) allRobotsResources[robot->name()] = robot;
}

// The templates themselves stay registered with the resources; only the map lets go of them.
void LoadResourcesManager::OnDestroy() { allRobotsResources.clear(); }
