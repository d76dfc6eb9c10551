#pragma once
// The single entry to the robots' abilities for player input, bots, robots and the match controller.
// It blocks attacks (gun and rockets) while a robot is protected after a spawn or the match is not
// running; acceleration is never blocked. One per battle scene.
#include "platform/core/SceneSingleton.h"

#include <vector>

class GameObject;

namespace GamePlay {

struct IRobotAbilities;
class RobotAccelerationAbility;
class RobotRegenerationAbility;
class RobotRespawnAbility;
class RobotRocketAbility;
class RobotShootingAbility;

class RobotsAbilitiesManager
    : public SceneSingleton<RobotsAbilitiesManager, SceneDuplicate::DestroysComponent> {
public:
    ~RobotsAbilitiesManager() override;

    // Puts the five abilities and the manager on `carrier` and binds them, as the battle's layout has it.
    static RobotsAbilitiesManager* Create(GameObject& carrier);

    RobotRespawnAbility* robotRespawnAbility = nullptr;
    RobotAccelerationAbility* robotAccelerationAbility = nullptr;
    RobotRocketAbility* robotRocketAbility = nullptr;
    RobotShootingAbility* robotShootingAbility = nullptr;
    RobotRegenerationAbility* robotRegenerationAbility = nullptr;
    std::vector<int> robotsWithLockAbility;  // players whose attacks are blocked

    bool Shooting(IRobotAbilities* robot);
    bool UseRocket(IRobotAbilities* robot);
    bool UseAccelerate(IRobotAbilities* robot);
    bool WaitRespawn(IRobotAbilities* robot);
    bool WaitingRegeneration(IRobotAbilities* robot);
    void ResetCd(int playerId);
    bool IsLockAttackAbility(int playerId) const;

protected:
    void Awake() override;
    void OnDestroyInstance() override;

private:
    void SpiritMode(int playerId, bool on);
};

}  // namespace GamePlay
