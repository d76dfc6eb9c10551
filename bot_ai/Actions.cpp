#include "Actions.h"

#include "PathFollower.h"
#include "StateController.h"

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/math/Mathf.h"
#include "platform/navigation/NavMeshAgent.h"

#include <cmath>

namespace BotAi {

namespace {

// A destination that moved less than this, or less than this share of the way still to go, is not
// handed to the agent again.
const PathFollower kAgentPath({.retargetDistance = 0.5f, .retargetShare = 0.1f});

// The agent has come as near to its destination as the mesh lets it, or has no way there, or has stood.
bool Arrived(StateController& c, Vector3 point, float reach) {
    const NavMeshAgent& agent = *c.navMeshAgent;
    if (FlatDistance(agent.transform()->position(), point) <= reach) return true;
    if (agent.pathPending()) return false;
    if (!agent.hasPath() || agent.remainingDistance() <= reach) return true;
    return c.standing.Watch(Time::deltaTime(), [&] { return agent.velocity().magnitude(); });
}

// Keeps (or picks) a ground point `distance` from the bot in a random direction and heads for it.
void Roam(StateController& c, float distance, float reach) {
    NavMeshAgent& agent = *c.navMeshAgent;
    if (c.goalPoint && !Arrived(c, *c.goalPoint, reach)) return;
    c.standing.Reset();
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
    kAgentPath.Lead(*c.navMeshAgent, target->transform().position());
}

void FindeLastPosAction::Act(StateController& c) {
    if (!c.navMeshAgent) return;
    kAgentPath.Lead(*c.navMeshAgent, c.lastPosPlayer);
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
    NavMeshAgent& agent = *c.navMeshAgent;
    const Transform* waypoint = c.patrol.Goal(c.wayPointList, [&](Vector3 point) {
        const bool reached = kAgentPath.LeadsTo(agent, point) && Arrived(c, point, reachDistance);
        if (reached) c.standing.Reset();
        return reached;
    });
    kAgentPath.Lead(agent, waypoint->position());
    agent.SetIsStopped(false);
}

}  // namespace BotAi
