#pragma once
// The respawn wait after a death: the local player sees the countdown, and when the wait is over the
// match controller spawns the robot (adding its own second of preparation).
#include "RobotAbilityBehaviour.h"

#include <string_view>

namespace GamePlay {

class RobotRespawnAbility : public RobotAbilityBehaviour {
public:
    static constexpr std::string_view kCountdownText = "ВОЗРОЖДЕНИЕ ЧЕРЕЗ";

    float AbilityCoolDown() const override;  // the respawn time less the spawn's own second
    void AbilityAction(int playerId) override;
    void CoolDownCompleted(int playerId) override;
};

}  // namespace GamePlay
