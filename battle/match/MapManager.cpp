/*
 * Runs the battlefield load as one coroutine: load the level, make it active, then raise the two
 * events the battle waits for. The level is active before either event, so listeners can already
 * work in it. ClientThing starts connecting on the first event, and the online branch waits for
 * its isConnected flag before raising the second.
 */
#include "MapManager.h"

#include "EventManager.h"
#include "GameInfo.h"

#include "battle/net/ClientThing.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "profile/SoundController.h"

#include <fmt/format.h>

namespace GamePlay {

namespace {
constexpr float kAfterLoad = 0.5f;           // seconds after the level load and after "MapLoaded"
constexpr float kSinglePlayerPause = 1;      // seconds before a single-player battle is created
constexpr int kTutorialArena = ARENA_PLAZA;  // the arena loaded with loadTutorialMap
}  // namespace

void MapManager::Start() { LoadMap(loadTutorialMap ? kTutorialArena : GameInfo::GetMapId()); }

void MapManager::LoadMap(int mapId) { StartCoroutine(LoadingMap(mapId)); }

Routine MapManager::LoadingMap(int mapId) {
    const std::string level = fmt::format("{}{}", mapName, mapId);
    AsyncOperation loading = SceneManager::LoadSceneAsync(level, LoadSceneMode::Additive);
    // This pause is only a minimum; a slower load is then waited out frame by frame.
    co_await WaitForSeconds{kAfterLoad};
    while (!loading.isDone()) co_await NextFrame{};
    Scene* scene = SceneManager::GetSceneByName(level);
    // Returning here raises neither event, so no connection is started and no battle is created.
    if (!scene) {
        Debug::LogError("MapManager: the battlefield {} could not be loaded", level);
        co_return;
    }
    SceneManager::SetActiveScene(scene);
    switchCameras.Invoke();
    EventManager::TriggerEvent(EventManagerDataBase::mapLoaded);
    co_await WaitForSeconds{kAfterLoad};
    const bool singlePlayer = GameInfo::IsSinglePlayer();
    if (singlePlayer)
        co_await WaitForSeconds{kSinglePlayerPause};
    else
        while (!ClientThing::isConnected) co_await NextFrame{};
    SoundController::inst()->PlayBattleMusic();
    EventManager::TriggerEvent(EventManagerDataBase::b_CreateGame, !singlePlayer);
}

}  // namespace GamePlay
