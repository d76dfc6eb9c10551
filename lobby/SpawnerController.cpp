#include "SpawnerController.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"

#include <string_view>

namespace {

// One instance of `controller`; an empty slot (a controller this build has no part for) makes nothing.
GameObject* Spawn(const Template& controller, std::string_view slot) {
    if (!controller) {
        Debug::Log("SpawnerController: no template for {}", slot);
        return nullptr;
    }
    return Object::Instantiate(controller);
}

}  // namespace

GameObject* SpawnerController::SpawnSceneController() { return Spawn(sceneController, "sceneController"); }

GameObject* SpawnerController::SpawnServerWebSocket() { return Spawn(serverWebSocket, "serverWebSocket"); }

GameObject* SpawnerController::SpawnAuthController() { return Spawn(authController, "authController"); }

GameObject* SpawnerController::SpawnSoundController() { return Spawn(soundController, "soundController"); }

GameObject* SpawnerController::SpawnMachinesSpawnerController() {
    return Spawn(machinesSpawnerController, "machinesSpawnerController");
}

void SpawnerController::SpawnOtherControllers() {
    // The screen template set is this object's `screens`, which lives as long as it does.
    Spawn(playerInfoManager, "playerInfoManager");
    Spawn(animationController, "animationController");
    Spawn(eventListenerController, "eventListenerController");
}
