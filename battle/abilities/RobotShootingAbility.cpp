/*
 * Counts the rounds in each player's clip and reloads a clip once it is empty. UseAbility fires
 * through AbilityAction and takes a round only if the robot really shot. The last round starts the
 * base CoolDown routine, whose completion refills the clip. Clips are also filled when a player is
 * added or a robot spawns.
 */
#include "RobotShootingAbility.h"

#include "battle/match/EventManager.h"
#include "battle/robot/RobotBehaviour.h"
#include "battle/robot/RobotsConstantsCharacteristics.h"

namespace GamePlay {

using RCC = RobotsConstantsCharacteristics;

float RobotShootingAbility::AbilityCoolDown() const { return RCC::GetBulletsCd(); }

void RobotShootingAbility::Awake() {
    RobotAbilityBehaviour::Awake();
    // The base class already listens to this event for its cooldown maps; this second handler
    // keeps the clips in step with them.
    EventManager::StartListening(EventManagerDataBase::i_b_UpdatePlayerArray, this,
                                 &RobotShootingAbility::UpdateClip);
    EventManager::StartListening(EventManagerDataBase::rb_int_SpawnRobot, this,
                                 &RobotShootingAbility::RobotSpawned);
}

void RobotShootingAbility::OnDestroy() {
    EventManager::StopListening(EventManagerDataBase::i_b_UpdatePlayerArray, this,
                                &RobotShootingAbility::UpdateClip);
    EventManager::StopListening(EventManagerDataBase::rb_int_SpawnRobot, this,
                                &RobotShootingAbility::RobotSpawned);
    RobotAbilityBehaviour::OnDestroy();
}

void RobotShootingAbility::UpdateClip(int playerId, bool isAdd) {
    if (isAdd)
        robotsCurrentClipSize[playerId] = RCC::GetBulletsClipSize();
    else
        robotsCurrentClipSize.erase(playerId);
}

void RobotShootingAbility::RobotSpawned(RobotBehaviour*, int playerId) {
    robotsCurrentClipSize[playerId] = RCC::GetBulletsClipSize();
}

bool RobotShootingAbility::UseAbility(int playerId) {
    auto clip = robotsCurrentClipSize.find(playerId);
    // A player without a clip entry cannot fire, whereas the base class treats an unknown player
    // as ready.
    if (CoolDownLeft(playerId) > 0 || clip == robotsCurrentClipSize.end() || clip->second <= 0) return false;
    AbilityAction(playerId);
    // AbilityAction returns nothing, so the outcome of the shot comes back through this member and
    // must be read right after the call.
    if (lastShotFired_) {
        // The iterator was found before the shot, so nothing that the shot sets off may erase this
        // player's clip.
        --clip->second;
        // The emptied clip reloads; the routine is not the one that blocks UseAbility.
        if (clip->second == 0) StartCoroutine(CoolDown(playerId));
    }
    return true;
}

void RobotShootingAbility::AbilityAction(int playerId) {
    RobotBehaviour* robot = Robot(playerId);
    lastShotFired_ = robot && robot->Shoot(false);
}

float RobotShootingAbility::GetCoolDownPercent(int playerId) {
    auto clip = robotsCurrentClipSize.find(playerId);
    const int left = clip == robotsCurrentClipSize.end() ? 0 : clip->second;
    // With 24 of 30 rounds left this gives 0.2. The value climbs towards 1 as the clip empties,
    // then falls from 1 to 0 during the reload.
    if (left > 0) return 1.0f - static_cast<float>(left) / static_cast<float>(RCC::GetBulletsClipSize());
    return RobotAbilityBehaviour::GetCoolDownPercent(playerId);
}

bool RobotShootingAbility::IsCoolDown(int playerId) {
    auto clip = robotsCurrentClipSize.find(playerId);
    return clip != robotsCurrentClipSize.end() && clip->second > 0;
}

void RobotShootingAbility::CoolDownCompleted(int playerId) {
    // The base routine has already set the time left to 0, so the player can fire as soon as the
    // clip is full.
    robotsCurrentClipSize[playerId] = RCC::GetBulletsClipSize();
}

}  // namespace GamePlay
