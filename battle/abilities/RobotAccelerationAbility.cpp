/*
 * Starts the boost on the player's robot and leaves the cooldown to the base class; without a
 * robot the boost is skipped but the cooldown still runs.
 */
#include "RobotAccelerationAbility.h"

#include "battle/robot/RobotBehaviour.h"
#include "battle/robot/RobotsConstantsCharacteristics.h"

namespace GamePlay {

float RobotAccelerationAbility::AbilityCoolDown() const {
    return RobotsConstantsCharacteristics::AccelerationCd;
}

void RobotAccelerationAbility::AbilityAction(int playerId) {
    if (RobotBehaviour* robot = Robot(playerId)) robot->UseAcceleration(false);
}

void RobotAccelerationAbility::CoolDownCompleted(int) {}

}  // namespace GamePlay
