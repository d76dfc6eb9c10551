/*
 * Creates the five abilities on one object and passes each robot's requests to the right one under
 * the robot's player id. Shooting and rockets must first get through IsLockAttackAbility, which
 * depends on the match status and on a list of locked players kept up to date by the spirit mode
 * event. A request returns the answer of the ability's UseAbility, or false if the robot or the
 * ability is missing.
 */
#include "RobotsAbilitiesManager.h"

#include "RobotAccelerationAbility.h"
#include "RobotRegenerationAbility.h"
#include "RobotRespawnAbility.h"
#include "RobotRocketAbility.h"
#include "RobotShootingAbility.h"
#include "battle/match/EventManager.h"
#include "battle/match/GamePlayManager.h"
#include "battle/robot/RobotInterfaces.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

#include <algorithm>

namespace GamePlay {

RobotsAbilitiesManager::~RobotsAbilitiesManager() = default;

RobotsAbilitiesManager* RobotsAbilitiesManager::Create(GameObject& carrier) {
    auto* respawn = carrier.AddComponent<RobotRespawnAbility>();
    auto* accelerate = carrier.AddComponent<RobotAccelerationAbility>();
    auto* rocket = carrier.AddComponent<RobotRocketAbility>();
    auto* shooting = carrier.AddComponent<RobotShootingAbility>();
    auto* regeneration = carrier.AddComponent<RobotRegenerationAbility>();
    auto* manager = carrier.AddComponent<RobotsAbilitiesManager>();
    // The links are set only after AddComponent has returned, so the manager's Awake must not rely
    // on them.
    manager->robotRespawnAbility = respawn;
    manager->robotAccelerationAbility = accelerate;
    manager->robotRocketAbility = rocket;
    manager->robotShootingAbility = shooting;
    manager->robotRegenerationAbility = regeneration;
    return manager;
}

void RobotsAbilitiesManager::Awake() {
    EventManager::StartListening(EventManagerDataBase::i_b_SpiritMode, this,
                                 &RobotsAbilitiesManager::SpiritMode);
}

void RobotsAbilitiesManager::OnDestroyInstance() {
    EventManager::StopListening(EventManagerDataBase::i_b_SpiritMode, this,
                                &RobotsAbilitiesManager::SpiritMode);
}

void RobotsAbilitiesManager::SpiritMode(int playerId, bool on) {
    auto it = std::find(robotsWithLockAbility.begin(), robotsWithLockAbility.end(), playerId);
    if (on) {
        // A player is listed at most once, so a single switch-off is enough to lift the lock.
        // Switching off a player who is not listed does nothing.
        if (it != robotsWithLockAbility.end()) {
            Debug::LogError("robotsWithLockAbility already contains");
            return;
        }
        robotsWithLockAbility.push_back(playerId);
    } else if (it != robotsWithLockAbility.end()) {
        robotsWithLockAbility.erase(it);
    }
}

bool RobotsAbilitiesManager::IsLockAttackAbility(int playerId) const {
    // Either condition locks the attack: a listed player cannot attack in a running match, and
    // nobody can in any other match status.
    return std::find(robotsWithLockAbility.begin(), robotsWithLockAbility.end(), playerId) !=
               robotsWithLockAbility.end() ||
           GamePlayManager::GameStatus != GameStatusEnum::GameRunning;
}

bool RobotsAbilitiesManager::Shooting(IRobotAbilities* robot) {
    if (!robot || !robotShootingAbility) return false;
    const int id = robot->GetPlayerId();
    // Checked before the ability is used, so a locked player loses no round and starts no reload.
    if (IsLockAttackAbility(id)) return false;
    return robotShootingAbility->UseAbility(id);
}

bool RobotsAbilitiesManager::UseRocket(IRobotAbilities* robot) {
    if (!robot || !robotRocketAbility) return false;
    const int id = robot->GetPlayerId();
    // The same lock as for shooting, and again no cooldown is spent on a refusal.
    if (IsLockAttackAbility(id)) return false;
    return robotRocketAbility->UseAbility(id);
}

bool RobotsAbilitiesManager::UseAccelerate(IRobotAbilities* robot) {
    if (!robot || !robotAccelerationAbility) return false;
    // There is no lock check here, so a robot can accelerate in spirit mode and outside a running
    // match too.
    return robotAccelerationAbility->UseAbility(robot->GetPlayerId());
}

bool RobotsAbilitiesManager::WaitRespawn(IRobotAbilities* robot) {
    if (!robot || !robotRespawnAbility) return false;
    Debug::Log("Wait respawn - {}", robot->GetPlayerId());
    // While a wait is already running this returns false, so repeated calls for one death do not
    // start a second wait or countdown.
    return robotRespawnAbility->UseAbility(robot->GetPlayerId());
}

bool RobotsAbilitiesManager::WaitingRegeneration(IRobotAbilities* robot) {
    if (!robot || !robotRegenerationAbility) return false;
    // The regeneration ability returns false even though it has restarted the delay, so callers
    // must not read false as a failure.
    return robotRegenerationAbility->UseAbility(robot->GetPlayerId());
}

void RobotsAbilitiesManager::ResetCd(int playerId) {
    // Only the respawn wait is affected. A running wait ends at its next step and the spawn
    // follows; if none is running, the spawn is requested at once.
    if (robotRespawnAbility) robotRespawnAbility->ResetCd(playerId);
}

}  // namespace GamePlay
