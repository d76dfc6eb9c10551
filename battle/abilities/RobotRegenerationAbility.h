#pragma once
// The delay before healing: every use (a spawn, a hit) stops the robot's healing and starts the delay
// again; when a delay runs out the robot starts healing if it is active.
#include "RobotAbilityBehaviour.h"

#include <map>

namespace GamePlay {

class RobotRegenerationAbility : public RobotAbilityBehaviour {
public:
    std::map<int, Coroutine> regenerationEnumerators;  // the running delay per player

    float AbilityCoolDown() const override;
    void UpdateCoolDownDictionary(int playerId, bool isAdd) override;
    // Restarts the delay; always false (nothing was used up).
    bool UseAbility(int playerId) override;
    void AbilityAction(int playerId) override;
    void CoolDownCompleted(int playerId) override;
};

}  // namespace GamePlay
