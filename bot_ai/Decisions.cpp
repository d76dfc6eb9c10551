/*
 * Answers the yes/no questions that steer a bot from state to state, using what its
 * StateController holds. LookDecision is the one that writes there: it stores the chase target
 * that the battle, dismiss, miss and close-range decisions then read. The others leave the fields
 * shown here unchanged.
 */
#include "Decisions.h"

#include "StateController.h"

#include "battle/robot/FieldOfView.h"
#include "battle/robot/RobotInterfaces.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/math/Mathf.h"

#include <optional>

namespace BotAi {

namespace {

// Searches upward from the object, so a seen child part counts through its robot; a null object
// gives null.
GamePlay::IDamagable* DamagableOf(GameObject* object) {
    return object ? object->GetComponentInParent<GamePlay::IDamagable>() : nullptr;
}

// The ray direction is target minus muzzle, so a bot without a robot or muzzle has no shot.
bool HasClearShot(StateController& c, Vector3 targetPosition) {
    if (!c.enemyControll || !c.enemyControll->bulletSpawn) return false;
    return c.enemyControll->RayHitsOpponent(targetPosition - c.enemyControll->bulletSpawn->position());
}

// The picked target's position, or none.
std::optional<Vector3> TargetPosition(const StateController& c) {
    GameObject* target = c.chaseTarget.get();
    if (!target) return std::nullopt;
    return target->transform().position();
}

// Without a position the distance is infinite, so the "near" questions answer no and
// DismissDecision answers yes.
float DistanceFromBot(const StateController& c, Vector3 point) {
    return c.enemyPos ? Vector3::Distance(c.enemyPos->position(), point) : Mathf::Infinity;
}

}  // namespace

// Tries one entry per call, with no second draw if it fails. The controller is written only after
// the last check, so a failed look keeps the earlier target.
bool LookDecision::Decide(StateController& c) {
    if (!c.view) return false;
    auto& visible = c.view->visibleTargets;
    // The upper bound is exclusive: three entries give index 0, 1 or 2.
    const int index = visible.empty() ? 0 : Random::Range(0, static_cast<int>(visible.size()));
    if (visible.empty()) return false;
    GameObject* entry = visible[static_cast<size_t>(index)].get();
    if (!DamagableOf(entry)) return false;
    if (!HasClearShot(c, entry->transform().position())) return false;
    c.lookPlayer = true;
    c.chaseTarget = entry;
    return true;
}

bool BattelDecision::Decide(StateController& c) {
    const auto target = TargetPosition(c);
    return target && HasClearShot(c, *target);
}

bool DismissDecision::Decide(StateController& c) {
    const auto target = TargetPosition(c);
    return !target || DistanceFromBot(c, *target) > enemyDistance;
}

bool MissTargetDecision::Decide(StateController& c) { return !c.chaseTarget.get(); }

bool SoCloseDecision::Decide(StateController& c) {
    const auto target = TargetPosition(c);
    return target && DistanceFromBot(c, *target) <= stopDistance;
}

bool WaitScanDecision::Decide(StateController& c) {
    return DistanceFromBot(c, c.lastPosPlayer) <= stopDistance;
}

// Strictly less, unlike WaitScanDecision: at exactly `stopDistance` this answers no.
bool ResumeChaneDecision::Decide(StateController& c) { return DistanceFromBot(c, c.escPos) < stopDistance; }

bool ExplorerDecision::Decide(StateController& c) {
    Debug::Log("Explorer {}", c.gameObject()->name());
    return c.countCircle >= maxCount;
}

bool TimeWaitDicision::Decide(StateController& c) { return c.CheckIfCountDownElapsed(countdown); }

}  // namespace BotAi
