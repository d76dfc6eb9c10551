/*
 * Assembles the battle screen and keeps a table, by name, of the builders that other folders add
 * to it. Register hands Build to the scene manager, and each run of Build creates the battle's own
 * objects before calling the added builders. A builder added after a screen was built therefore
 * takes part only in later builds.
 */
#include "BattleScene.h"

#include "DeadRobotsManager.h"
#include "EventManager.h"
#include "GamePlayManager.h"
#include "HudLayout.h"
#include "LoadResourcesManager.h"
#include "MapManager.h"
#include "PoolContent.h"
#include "PoolManager.h"
#include "RobotsAbilitiesManager.h"
#include "ScoreHUD.h"

#include "match_net/ClientThing.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

#include <map>
#include <string>

namespace GamePlay {

namespace {

// Builders of the folders above the battle, by name.
std::map<std::string, std::function<void()>>& Builders() {
    // Being local to the function, the map is constructed on the first call, so AddBuilder can be
    // used even during static initialisation.
    static std::map<std::string, std::function<void()>> builders;
    return builders;
}

}  // namespace

void BattleScene::Build() {
    GameObject::Create("EventManager")->AddComponent<EventManager>();
    GameObject::Create("LoadResourcesManager")->AddComponent<LoadResourcesManager>();
    GameObject::Create("ClientThing")->AddComponent<ClientThing>();
    RobotsAbilitiesManager::Create(*GameObject::Create("RobotsAbilitiesManager"));
    GameObject::Create("PoolManager")->AddComponent<PoolManager>()->pools = PoolContent::Entries();
    auto* wrecks = GameObject::Create("DeadRobotsManager")->AddComponent<DeadRobotsManager>();
    auto* match = GameObject::Create("GamePlayManager")->AddComponent<GamePlayManager>();
    match->deadRobotsManager = wrecks;
    ScoreHUD::Build();
    HudLayout::Build();
    GameObject::Create("MapManager")->AddComponent<MapManager>();
    // The map is sorted by name, so the builders run in that order and not in the order they were
    // added.
    for (auto& [name, build] : Builders()) build();
}

void BattleScene::AddBuilder(std::string name, std::function<void()> build) {
    Builders().insert_or_assign(std::move(name), std::move(build));
}

void BattleScene::Register() { SceneManager::RegisterScene(std::string(kSceneName), &BattleScene::Build); }

}  // namespace GamePlay
