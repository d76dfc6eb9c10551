/*
 * Runs a separate cooldown for each player id as a coroutine. UseAbility performs the action and
 * starts CoolDown, which lowers the time left every frame and finally calls CoolDownCompleted. The
 * player event adds and removes the entries of both maps, while derived classes supply the length,
 * the action and the completion.
 */
#include "RobotAbilityBehaviour.h"

#include "battle/match/EventManager.h"
#include "battle/match/GamePlayManager.h"
#include "battle/robot/RobotBehaviour.h"

#include "platform/core/Time.h"

namespace GamePlay {

void RobotAbilityBehaviour::Awake() {
    // The method is virtual, so calling it through this pointer reaches a derived class's override
    // as well.
    EventManager::StartListening(EventManagerDataBase::i_b_UpdatePlayerArray, this,
                                 &RobotAbilityBehaviour::UpdateCoolDownDictionary);
}

void RobotAbilityBehaviour::Start() { gamePlayManager = GamePlayManager::Instance(); }

void RobotAbilityBehaviour::OnDestroy() {
    EventManager::StopListening(EventManagerDataBase::i_b_UpdatePlayerArray, this,
                                &RobotAbilityBehaviour::UpdateCoolDownDictionary);
}

void RobotAbilityBehaviour::UpdateCoolDownDictionary(int playerId, bool isAdd) {
    if (isAdd) {
        robotsAbilityCoolDown[playerId] = 0;
        allCoolDownEnumerators[playerId] = Coroutine();
    } else {
        robotsAbilityCoolDown.erase(playerId);
        allCoolDownEnumerators.erase(playerId);
    }
}

float RobotAbilityBehaviour::CoolDownLeft(int playerId) const {
    auto it = robotsAbilityCoolDown.find(playerId);
    // A player with no entry counts as ready.
    return it == robotsAbilityCoolDown.end() ? 0.0f : it->second;
}

bool RobotAbilityBehaviour::IsRunning(int playerId) const {
    auto it = allCoolDownEnumerators.find(playerId);
    return it != allCoolDownEnumerators.end() && it->second.running();
}

bool RobotAbilityBehaviour::UseAbility(int playerId) {
    // Both checks are needed: after ResetCd the time left is 0 but the routine lives until its
    // next step, and a second routine would then share the same entry.
    if (CoolDownLeft(playerId) > 0 || IsRunning(playerId)) return false;
    AbilityAction(playerId);
    allCoolDownEnumerators[playerId] = StartCoroutine(CoolDown(playerId));
    return true;
}

Routine RobotAbilityBehaviour::CoolDown(int playerId) {
    robotsAbilityCoolDown[playerId] = AbilityCoolDown();
    while (true) {
        co_await NextFrame{};
        // Looked up again after each wait, because the entry may have been erased in the meantime
        // and a reference kept across the wait would dangle.
        float& left = robotsAbilityCoolDown[playerId];
        left -= Time::deltaTime();
        if (!(left > 0)) break;
    }
    robotsAbilityCoolDown[playerId] = 0;
    // Forgotten before the completion runs, so that the completion may use the ability again.
    allCoolDownEnumerators[playerId] = Coroutine();
    CoolDownCompleted(playerId);
}

float RobotAbilityBehaviour::GetCoolDownPercent(int playerId) {
    const float total = AbilityCoolDown();
    // With a cooldown of 8 seconds and 2 left this gives 0.25; a total of zero yields 0 instead of
    // a division by zero.
    return total > 0 ? CoolDownLeft(playerId) / total : 0.0f;
}

bool RobotAbilityBehaviour::IsCoolDown(int playerId) { return CoolDownLeft(playerId) > 0; }

void RobotAbilityBehaviour::ResetCd(int playerId) {
    // A running routine calls the completion itself once it sees the zero, so calling it here too
    // would complete the cooldown twice.
    if (IsRunning(playerId))
        robotsAbilityCoolDown[playerId] = 0;
    else
        CoolDownCompleted(playerId);
}

RobotBehaviour* RobotAbilityBehaviour::Robot(int playerId) const {
    // Until Start has run the cached pointer is null, so the current instance is asked instead.
    GamePlayManager* match = gamePlayManager ? gamePlayManager : GamePlayManager::Instance();
    if (!match) return nullptr;
    auto it = match->AllRobots.find(playerId);
    return it == match->AllRobots.end() ? nullptr : it->second.get();
}

}  // namespace GamePlay
