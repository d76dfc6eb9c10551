#pragma once
// The rocket launcher: one rocket, then the rocket cooldown.
#include "RobotAbilityBehaviour.h"

namespace GamePlay {

class RobotRocketAbility : public RobotAbilityBehaviour {
public:
    float AbilityCoolDown() const override;
    void AbilityAction(int playerId) override;
    void CoolDownCompleted(int playerId) override;
};

}  // namespace GamePlay
