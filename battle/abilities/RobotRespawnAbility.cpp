/*
 * Waits out a player's respawn time, showing the countdown to the local player only, and then has
 * the match controller spawn the robot.
 */
#include "RobotRespawnAbility.h"

#include "battle/match/GamePlayConstants.h"
#include "battle/match/GamePlayManager.h"
#include "battle/match/MatchCountdown.h"

#include "battle/net/ClientThing.h"

#include <string>

namespace GamePlay {

// With a respawn time of 5 the wait lasts 4 seconds, while the countdown is started with the full
// 5.
float RobotRespawnAbility::AbilityCoolDown() const { return GamePlayConstants::GetRespawnTime() - 1; }

void RobotRespawnAbility::AbilityAction(int playerId) {
    if (playerId != ClientThing::LocalPlayerId) return;
    if (IMatchCountdown* countdown = IMatchCountdown::Current())
        countdown->StartTimer(nullptr, GamePlayConstants::GetRespawnTime(), std::string(kCountdownText));
}

void RobotRespawnAbility::CoolDownCompleted(int playerId) {
    GamePlayManager* match = gamePlayManager ? gamePlayManager : GamePlayManager::Instance();
    if (match) match->SpawnRobot(playerId, false, std::nullopt);
}

}  // namespace GamePlay
