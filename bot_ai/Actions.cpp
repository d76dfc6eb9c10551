#include "Actions.h"

#include "StateController.h"

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "platform/navigation/NavMeshAgent.h"

#include <algorithm>
#include <cmath>

namespace BotAi {

namespace {

// A destination that moved less than this, or less than this share of the way still to go, is not
// handed to the agent again: a chased robot moves every frame, and a far one need not be followed
// exactly until the bot comes near.
constexpr float kRetargetDistance = 0.5f;
constexpr float kRetargetShare = 0.1f;
// A bot that has stood this long (blocked by others, or at the mesh's nearest point to an unreachable
// goal) gives its goal point up.
constexpr float kStuckTime = 1.5f;
constexpr float kStandingSpeed = 0.5f;

float FlatDistance(Vector3 a, Vector3 b) { return Vector2::Distance({a.x, a.z}, {b.x, b.z}); }

void HeadFor(NavMeshAgent& agent, Vector3 point) {
    const float slack =
        std::max(kRetargetDistance, kRetargetShare * Vector3::Distance(agent.transform()->position(), point));
    if (!agent.hasPath() || Vector3::Distance(agent.destination(), point) > slack)
        agent.SetDestination(point);
}

// The agent has come as near to its destination as the mesh lets it, or has no way there.
bool Arrived(StateController& c, Vector3 point, float reach) {
    const NavMeshAgent& agent = *c.navMeshAgent;
    if (FlatDistance(agent.transform()->position(), point) <= reach) return true;
    if (agent.pathPending()) return false;
    if (!agent.hasPath() || agent.remainingDistance() <= reach) return true;
    c.stuckTime = agent.velocity().magnitude() < kStandingSpeed ? c.stuckTime + Time::deltaTime() : 0;
    return c.stuckTime >= kStuckTime;
}

// Keeps (or picks) a ground point `distance` from the bot in a random direction and heads for it.
void Roam(StateController& c, float distance, float reach) {
    NavMeshAgent& agent = *c.navMeshAgent;
    if (c.goalPoint && !Arrived(c, *c.goalPoint, reach)) return;
    c.stuckTime = 0;
    const float angle = Random::Range(0.0f, 2 * Mathf::PI);
    const Vector3 here = c.enemyPos->position();
    const Vector3 goal = here + Vector3{std::sin(angle), 0, std::cos(angle)} * distance;
    if (agent.SetDestination(goal))
        c.goalPoint = goal;
    else
        c.goalPoint.reset();
}

bool CanMove(const StateController& c) { return c.navMeshAgent && c.enemyPos; }

}  // namespace

void ChaseAction::Act(StateController& c) {
    GameObject* target = c.chaseTarget.get();
    if (!target || !c.navMeshAgent) return;
    HeadFor(*c.navMeshAgent, target->transform().position());
}

void FindeLastPosAction::Act(StateController& c) {
    if (!c.navMeshAgent) return;
    HeadFor(*c.navMeshAgent, c.lastPosPlayer);
    c.navMeshAgent->SetIsStopped(false);
}

void BattelAction::Act(StateController& c) {
    if (CanMove(c)) Roam(c, goalDistance, kReachedDistance);
}

void MoveAroundAction::Act(StateController& c) {
    if (!c.enemyPos) return;
    c.circleCentre = c.enemyPos->position();
    c.circleAngle += RotateSpeed * Time::deltaTime();
    c.enemyPos->SetPosition(c.circleCentre +
                            Vector3{std::sin(c.circleAngle), 0, std::cos(c.circleAngle)} * Radius);
}

void PatrolAction::Act(StateController& c) {
    if (!CanMove(c)) return;
    if (c.wayPointList.empty()) {
        Roam(c, wanderDistance, reachDistance);
        return;
    }
    const int count = static_cast<int>(c.wayPointList.size());
    if (c.wayPointIndex < 0 || c.wayPointIndex >= count) c.wayPointIndex = 0;
    NavMeshAgent& agent = *c.navMeshAgent;
    Vector3 point = c.wayPointList[static_cast<size_t>(c.wayPointIndex)]->position();
    if (agent.hasPath() && FlatDistance(agent.destination(), point) <= kRetargetDistance &&
        Arrived(c, point, reachDistance)) {
        c.stuckTime = 0;
        c.wayPointIndex = (c.wayPointIndex + 1) % count;
        point = c.wayPointList[static_cast<size_t>(c.wayPointIndex)]->position();
    }
    HeadFor(agent, point);
    agent.SetIsStopped(false);
}

}  // namespace BotAi
