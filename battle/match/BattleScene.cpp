/*
 * Assembles the battle screen. Register ties Build to the scene's name; Build then creates one
 * object per manager, wires the wreck keeper into the match controller and ends with the extra
 * builders. Their list outlives any one scene, so SetBuilders has to run before the first Build
 * that should use it.
 */
#include "BattleScene.h"

#include "DeadRobotsManager.h"
#include "EventManager.h"
#include "GamePlayManager.h"
#include "MapManager.h"
#include "PoolManager.h"
#include "battle/abilities/RobotsAbilitiesManager.h"
#include "battle/content/LoadResourcesManager.h"
#include "battle/content/PoolContent.h"
#include "battle/hud/HudLayout.h"
#include "battle/score/ScoreHUD.h"

#include "battle/net/ClientThing.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

#include <string>
#include <vector>

namespace GamePlay {

namespace {

// Builders of the folders above the battle, in order.
std::vector<std::function<void()>>& Builders() {
    // Constructed on first use and empty until SetBuilders runs, which makes the loop in Build do
    // nothing.
    static std::vector<std::function<void()>> builders;
    return builders;
}

}  // namespace

void BattleScene::Build() {
    // The bus comes first: StartListening drops a listener, with an error line, while no bus
    // exists.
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
    // A builder must not call SetBuilders, which would replace the list during this loop.
    for (auto& build : Builders()) build();
}

void BattleScene::SetBuilders(std::vector<std::function<void()>> builders) {
    Builders() = std::move(builders);
}

void BattleScene::Register() { SceneManager::RegisterScene(std::string(kSceneName), &BattleScene::Build); }

}  // namespace GamePlay
