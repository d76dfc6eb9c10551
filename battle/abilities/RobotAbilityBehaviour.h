#pragma once
// One timed capability of the robots (gun clip, rocket, acceleration, healing delay, respawn): a
// cooldown per player id and the action it runs on the player's robot. Players are registered by the
// battle event "UpdatePlayersIdArray"; the robot of a player is the match controller's.
#include "platform/core/Component.h"
#include "platform/core/Routine.h"

#include <map>

namespace GamePlay {

class GamePlayManager;
class RobotBehaviour;

class RobotAbilityBehaviour : public Component {
public:
    std::map<int, float> robotsAbilityCoolDown;       // seconds left; 0 when ready
    std::map<int, Coroutine> allCoolDownEnumerators;  // the cooldown in progress, if any
    GamePlayManager* gamePlayManager = nullptr;       // looked up when the ability starts

    virtual float AbilityCoolDown() const = 0;  // seconds

    virtual void UpdateCoolDownDictionary(int playerId, bool isAdd);
    // Refused (false) while the player's cooldown runs; otherwise runs the action and the cooldown.
    virtual bool UseAbility(int playerId);
    virtual void AbilityAction(int playerId) = 0;
    virtual Routine CoolDown(int playerId);
    // Cooldown left / AbilityCoolDown: 1 just after use, 0 when ready.
    virtual float GetCoolDownPercent(int playerId);
    virtual bool IsCoolDown(int playerId);
    virtual void CoolDownCompleted(int playerId) = 0;
    // Ends the player's cooldown: at the running routine's next step, or at once when none runs.
    void ResetCd(int playerId);

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // The player's robot, or null.
    RobotBehaviour* Robot(int playerId) const;
    float CoolDownLeft(int playerId) const;
    bool IsRunning(int playerId) const;
};

}  // namespace GamePlay
