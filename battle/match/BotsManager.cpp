/*
 * Adds the bots of an offline battle when "CreateGame" is raised, one CreateRobot call per row of
 * the two tables.
 */
#include "BotsManager.h"

#include "EventManager.h"
#include "GameInfo.h"
#include "GamePlayManager.h"

#include "platform/core/Random.h"

#include <algorithm>

namespace GamePlay {

void BotsManager::OnEnable() {
    EventManager::StartListening(EventManagerDataBase::b_CreateGame, this, &BotsManager::OnCreateGame);
}

void BotsManager::OnDisable() {
    EventManager::StopListening(EventManagerDataBase::b_CreateGame, this, &BotsManager::OnCreateGame);
}

void BotsManager::Start() { gamePlayManager = GamePlayManager::Instance(); }

void BotsManager::OnCreateGame(bool isOnline) {
    if (isOnline) return;
    // The event may arrive before Start has set the pointer.
    if (!gamePlayManager) gamePlayManager = GamePlayManager::Instance();
    if (!gamePlayManager) return;
    // The tables have a row per bot; a larger count has no names or models for the rest.
    const int count = std::min(botsCount, static_cast<int>(botsNames.size()));
    for (int i = 0; i < count; ++i) {
        const int skins = GameInfo::GetSkinsCount();
        // Each bot draws its own skin; with no skins the index stays 0.
        const int skin = skins > 0 ? Random::Range(0, skins) : 0;
        const size_t row = static_cast<size_t>(i);
        // Id and team are both i + 1, so row 0 becomes robot 1 of team 1, "Berserker" with type
        // BOT_1.
        gamePlayManager->CreateRobot(i + 1, botsResourceNames[row], i + 1, botsNames[row], skin);
    }
}

}  // namespace GamePlay
