/*
 * Hands the HUD's back button and kill feed to a component of its own, whose Awake does the
 * adjusting and whose OnDestroy drops the subscription. Only a single-player battle listens for
 * the end of the battle, and listening_ carries that fact from Awake to OnDestroy.
 */
#include "GameModeInterfaceCorrection.h"

#include "battle/hud/HUD.h"
#include "battle/match/BattleScene.h"
#include "battle/match/EventManager.h"
#include "battle/match/GameInfo.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/ui/RectTransform.h"

using GamePlay::EventManager;
using GamePlay::EventManagerDataBase;

void GameModeInterfaceCorrection::Awake() {
    if (!GamePlay::GameInfo::IsSinglePlayer()) {
        if (backButton) backButton->SetActive(false);
        return;
    }
    if (backButton) backButton->SetActive(true);
    if (matchLog) {
        // Moving the anchored position keeps a UI element tied to its anchors; without a
        // RectTransform the local position takes the same shift.
        if (auto* rect = matchLog->GetComponent<RectTransform>())
            rect->anchoredPosition.x += kMatchLogShift;
        else
            matchLog->transform().SetLocalPosition(matchLog->transform().localPosition() +
                                                   Vector3(kMatchLogShift, 0, 0));
    }
    EventManager::StartListening(EventManagerDataBase::EndGame, this,
                                 &GameModeInterfaceCorrection::OnEndGame);
    listening_ = true;
}

void GameModeInterfaceCorrection::OnDestroy() {
    // A multiplayer Awake returns before subscribing, so there is nothing to drop then.
    if (listening_)
        EventManager::StopListening(EventManagerDataBase::EndGame, this,
                                    &GameModeInterfaceCorrection::OnEndGame);
    listening_ = false;
}

// The event's value does not matter: the button is hidden either way.
void GameModeInterfaceCorrection::OnEndGame(bool) {
    if (backButton) backButton->SetActive(false);
}

void GameModeInterfaceCorrection::Build() {
    auto* hud = FindObjectOfType<GamePlay::HUD>(true);
    if (!hud) {
        Debug::LogError("GameModeInterfaceCorrection: the battle screen has no HUD to adjust");
        return;
    }
    auto* correction =
        GameObject::Create("GameModeInterfaceCorrection")->AddComponent<GameModeInterfaceCorrection>();
    correction->backButton = hud->backButton;
    correction->matchLog = hud->matchLog;
}
