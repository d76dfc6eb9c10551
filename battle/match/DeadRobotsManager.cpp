/*
 * Wrecks are prepared ahead of time and only switched on at a death. AddDeadRobot makes a hidden
 * wreck under the battlefield's anchor and files it by player id; "AddScore" later moves it to
 * where the dead player's robot stands and plays it. Subscriptions follow the component's enabling
 * and disabling.
 */
#include "DeadRobotsManager.h"

#include "EventManager.h"
#include "GamePlayManager.h"
#include "battle/content/ArenaContent.h"
#include "battle/content/LoadResourcesManager.h"
#include "battle/content/RobotTemplates.h"
#include "battle/robot/RobotBehaviour.h"
#include "battle/robot/RobotSkinController.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/render/Animator.h"

#include <fmt/format.h>

namespace GamePlay {

void DeadRobotsManager::Start() { gamePlayManager = GamePlayManager::Instance(); }

void DeadRobotsManager::OnEnable() {
    EventManager::StartListening(EventManagerDataBase::b_CreateGame, this, &DeadRobotsManager::OnCreateGame);
    EventManager::StartListening(EventManagerDataBase::i_i_AddScore, this, &DeadRobotsManager::OnAddScore);
}

void DeadRobotsManager::OnDisable() {
    EventManager::StopListening(EventManagerDataBase::b_CreateGame, this, &DeadRobotsManager::OnCreateGame);
    EventManager::StopListening(EventManagerDataBase::i_i_AddScore, this, &DeadRobotsManager::OnAddScore);
}

void DeadRobotsManager::OnCreateGame(bool) {
    GameObject* anchor = GameObject::FindWithTag(ArenaContent::kAnchorTag);
    // A battlefield without the tagged object leaves the anchor null, and Anchor() searches again
    // at the next wreck.
    parentAnchor = anchor ? &anchor->transform() : nullptr;
}

Transform* DeadRobotsManager::Anchor() {
    // A robot may be created before "CreateGame" reached this manager (listeners run in order).
    if (!parentAnchor) OnCreateGame(false);
    return parentAnchor;
}

void DeadRobotsManager::AddDeadRobot(int playerId, int deadRobotId,
                                     const std::optional<std::string>& skinTexture) {
    // An entry whose reference is empty does not count as taken and is overwritten below.
    if (auto it = deadRobots.find(playerId); it != deadRobots.end() && it->second) {
        Debug::LogError("deadRobots already contains player id - {}", playerId);
        return;
    }
    const Template* wreckTemplate = LoadResourcesManager::GetRobotPref(
        RobotTemplates::TemplateName(RobotTemplateKind::Dead, deadRobotId));
    // Without a template nothing is filed, so that player's death later only logs a warning.
    if (!wreckTemplate) return;
    GameObject* wreck = Object::Instantiate(*wreckTemplate, Anchor());
    // Hidden until the player's first death.
    wreck->SetActive(false);
    wreck->SetName(fmt::format("DeadRobot_{}", playerId));
    RobotSkinController* skin = wreck->GetComponent<RobotSkinController>();
    // The template may lack a skin controller, and the skin needs one.
    if (!skin) skin = wreck->AddComponent<RobotSkinController>();
    skin->ChangeSkin(skinTexture);
    deadRobots[playerId] = wreck;
}

// Only the second number, the player who died, matters here.
void DeadRobotsManager::OnAddScore(int, int diedId) {
    auto it = deadRobots.find(diedId);
    if (it == deadRobots.end() || !it->second) {
        Debug::LogWarning("deadRobots does not contain key player id - {}", diedId);
        return;
    }
    GameObject* wreck = it->second.get();
    // The score may arrive before Start has run, so the controller is looked up again. Without it,
    // or without the robot, the wreck appears where it last stood.
    if (gamePlayManager || (gamePlayManager = GamePlayManager::Instance())) {
        if (Transform* robot = gamePlayManager->GetRobotTransform(diedId))
            wreck->transform().SetPositionAndRotation(robot->position(), robot->rotation());
    }
    // Shown again while still burning: the timer restarts with the activation.
    if (wreck->activeSelf()) wreck->SetActive(false);
    wreck->SetActive(true);
    // Set after the reactivation, so each death triggers the animation anew; a wreck without an
    // animator is simply shown.
    if (auto* animator = wreck->GetComponent<Animator>()) animator->SetTrigger("Death");
}

}  // namespace GamePlay
