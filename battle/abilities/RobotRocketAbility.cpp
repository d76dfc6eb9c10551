/*
 * Launches a rocket from the player's robot and leaves the cooldown to the base class, which runs
 * it even when no robot was found.
 */
#include "RobotRocketAbility.h"

#include "battle/robot/RobotBehaviour.h"
#include "battle/robot/RobotsConstantsCharacteristics.h"

namespace GamePlay {

float RobotRocketAbility::AbilityCoolDown() const { return RobotsConstantsCharacteristics::GetRocketCd(); }

void RobotRocketAbility::AbilityAction(int playerId) {
    if (RobotBehaviour* robot = Robot(playerId)) robot->RocketSpawn(false);
}

void RobotRocketAbility::CoolDownCompleted(int) {}

}  // namespace GamePlay
