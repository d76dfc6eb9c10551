#pragma once
// The acceleration boost, then its cooldown.
#include "RobotAbilityBehaviour.h"

namespace GamePlay {

class RobotAccelerationAbility : public RobotAbilityBehaviour {
public:
    float AbilityCoolDown() const override;
    void AbilityAction(int playerId) override;
    void CoolDownCompleted(int playerId) override;
};

}  // namespace GamePlay
