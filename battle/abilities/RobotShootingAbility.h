#pragma once
// The machine gun's clip: each shot that fires takes a round; an emptied clip reloads for the
// cooldown and is full again after it. A spawned robot gets a full clip.
#include "RobotAbilityBehaviour.h"

#include <map>

namespace GamePlay {

class RobotBehaviour;

class RobotShootingAbility : public RobotAbilityBehaviour {
public:
    std::map<int, int> robotsCurrentClipSize;  // rounds left

    float AbilityCoolDown() const override;  // the reload time
    // Refused while reloading or with an empty clip; true whenever it tried to fire.
    bool UseAbility(int playerId) override;
    void AbilityAction(int playerId) override;
    // With rounds left, the share of the clip used; with an empty clip, the reload fraction.
    float GetCoolDownPercent(int playerId) override;
    // Whether the clip still holds rounds.
    bool IsCoolDown(int playerId) override;
    void CoolDownCompleted(int playerId) override;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void UpdateClip(int playerId, bool isAdd);
    void RobotSpawned(RobotBehaviour* robot, int playerId);
    bool lastShotFired_ = false;
};

}  // namespace GamePlay
