/*
 * Brings the local player into the match. Build creates the manager with its PlayerController as a
 * child; b_CreateGame then leads to CreatePlayer, which creates the robot directly offline or
 * starts JoinGame online. SetPlayer is the later step that gives a finished robot its sight and
 * binds the controller to it.
 */
#include "PlayerManager.h"

#include "PlayerAim.h"
#include "PlayerController.h"
#include "battle/match/BattleScene.h"
#include "battle/match/EventManager.h"
#include "battle/match/GameInfo.h"
#include "battle/robot/RobotBehaviour.h"

#include "battle/net/ClientThing.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace GamePlay {

void PlayerManager::Build() {
    GameObject* carrier = GameObject::Create("PlayerManager");
    auto* players = carrier->AddComponent<PlayerManager>();
    players->playerController =
        GameObject::Create("PlayerController", &carrier->transform())->AddComponent<PlayerController>();
    players->BindMatch();
}

void PlayerManager::Awake() {
    EventManager::StartListening(EventManagerDataBase::b_CreateGame, this, &PlayerManager::OnCreateGame);
}

void PlayerManager::Start() { BindMatch(); }

// Called from Build, Start and CreatePlayer, because the match controller may not exist at the
// earlier calls. Repeating it is harmless: a controller already found is kept, and a player
// manager already registered there is not replaced.
void PlayerManager::BindMatch() {
    if (!gamePlayManager) gamePlayManager = GamePlayManager::Instance();
    if (gamePlayManager && !gamePlayManager->playerManager) gamePlayManager->playerManager = this;
}

void PlayerManager::OnDestroy() {
    EventManager::StopListening(EventManagerDataBase::b_CreateGame, this, &PlayerManager::OnCreateGame);
}

void PlayerManager::OnCreateGame(bool online) { CreatePlayer(online); }

void PlayerManager::CreatePlayer(bool online) {
    BindMatch();
    const std::string robotId = GameInfo::GetPlayerRobotId();
    if (online) {
        StartCoroutine(JoinGame(robotId));
        return;
    }
    if (!gamePlayManager) {
        Debug::LogError("PlayerManager: no match controller in the battle; the player has no robot");
        return;
    }
    // Offline the player's team is fixed at 0; online it comes from LocalPlayerTeamId.
    gamePlayManager->CreateRobot(ClientThing::LocalPlayerId, robotId, 0, GameInfo::GetUserName(),
                                 GameInfo::GetPlayerRobotSkinId());
    LocalPlayerIdEvent.Invoke(ClientThing::LocalPlayerId);
}

// Takes the id by value: the coroutine outlives CreatePlayer, whose local string is gone by the
// time the wait ends.
Routine PlayerManager::JoinGame(std::string robotId) {
    while (!ClientThing::isHaveHost) co_await NextFrame{};
    Debug::Log("Is have host - {}", ClientThing::isHaveHost ? "True" : "False");
    // The host creates its own robot here, while a client can only ask for one.
    if (ClientThing::IsServer) {
        if (gamePlayManager)
            gamePlayManager->CreateRobot(ClientThing::LocalPlayerId, robotId, ClientThing::LocalPlayerTeamId,
                                         GameInfo::GetUserName(), GameInfo::GetPlayerRobotSkinId());
    } else {
        co_await NextFrame{};
        // The host answers with the robot's creation.
        if (auto* session = ClientThing::Instance())
            session->ClientSendCreateRobot(ClientThing::LocalPlayerId, ClientThing::LocalPlayerTeamId,
                                           robotId, GameInfo::GetPlayerRobotSkinId());
    }
    // On a client this fires after the request, so listeners must not expect the robot to exist
    // yet.
    LocalPlayerIdEvent.Invoke(ClientThing::LocalPlayerId);
}

void PlayerManager::SetPlayer(RobotBehaviour* player) {
    Debug::Log("Set player");
    if (!player) return;
    // The sight belongs to the local robot only.
    if (!player->GetComponent<PlayerAim>()) player->gameObject()->AddComponent<PlayerAim>();
    if (playerController) {
        // Initial also enables the controller, so input starts flowing from here.
        playerController->Initial(player, ClientThing::LocalPlayerId);
        playerController->isAr = GameInfo::IsAr();
    }
}

}  // namespace GamePlay
