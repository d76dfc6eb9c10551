/*
 * Restarts a healing delay for a player on every use and starts the healing when it runs out.
 * Unlike the base class, UseAbility never refuses and performs no action up front. It reuses the
 * base CoolDown routine, whose completion calls AbilityAction, so here the action follows the
 * wait.
 */
#include "RobotRegenerationAbility.h"

#include "battle/robot/RobotBehaviour.h"
#include "battle/robot/RobotsConstantsCharacteristics.h"

#include "platform/core/GameObject.h"

namespace GamePlay {

float RobotRegenerationAbility::AbilityCoolDown() const {
    return RobotsConstantsCharacteristics::GetRegenerationCd(0);
}

void RobotRegenerationAbility::UpdateCoolDownDictionary(int playerId, bool isAdd) {
    RobotAbilityBehaviour::UpdateCoolDownDictionary(playerId, isAdd);
    if (isAdd)
        regenerationEnumerators[playerId] = Coroutine();
    else
        regenerationEnumerators.erase(playerId);
}

bool RobotRegenerationAbility::UseAbility(int playerId) {
    if (RobotBehaviour* robot = Robot(playerId)) robot->StopRegeneration();
    auto running = regenerationEnumerators.find(playerId);
    // Two delays left running would both subtract from the same time left, and the wait would end
    // in about half the time.
    if (running != regenerationEnumerators.end()) StopCoroutine(running->second);
    regenerationEnumerators[playerId] = StartCoroutine(CoolDown(playerId));
    return false;
}

void RobotRegenerationAbility::AbilityAction(int playerId) {
    RobotBehaviour* robot = Robot(playerId);
    if (robot && robot->gameObject()->activeInHierarchy()) robot->StartRegeneration();
}

void RobotRegenerationAbility::CoolDownCompleted(int playerId) { AbilityAction(playerId); }

}  // namespace GamePlay
