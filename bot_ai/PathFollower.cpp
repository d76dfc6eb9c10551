/*
 * Decides when a path is too far off its goal to keep, for two users. Lead hands the goal to an
 * agent and stores nothing here, while NextCorner keeps its own path, goal and countdown.
 */
#include "PathFollower.h"

#include "platform/core/Transform.h"
#include "platform/navigation/NavMeshAgent.h"

#include <algorithm>

namespace BotAi {

// The slack grows with distance: with a retarget distance of 2 and a share of 0.1, a goal 50 away
// tolerates 5, one 10 away tolerates 2.
bool PathFollower::OffGoal(Vector3 from, Vector3 goal, Vector3 pathGoal) const {
    const float slack =
        std::max(settings_.retargetDistance, settings_.retargetShare * Vector3::Distance(from, goal));
    return Vector3::Distance(pathGoal, goal) > slack;
}

void PathFollower::Lead(NavMeshAgent& agent, Vector3 goal) const {
    if (!agent.hasPath() || OffGoal(agent.transform()->position(), goal, agent.destination()))
        agent.SetDestination(goal);
}

bool PathFollower::LeadsTo(const NavMeshAgent& agent, Vector3 point) const {
    return agent.hasPath() && FlatDistance(agent.destination(), point) <= settings_.retargetDistance;
}

Vector3 PathFollower::NextCorner(float dt, Vector3 from, Vector3 goal) {
    clock_ -= dt;
    if (clock_ <= 0 || OffGoal(from, goal, pathGoal_)) {
        clock_ = settings_.refreshTime;
        pathGoal_ = goal;
        path_.corners.clear();
        if (NavMesh::HasMesh()) NavMesh::CalculatePath(from, goal, path_);
    }
    // With no mesh or no corners the loop finds nothing, and steering goes straight for the goal.
    for (const Vector3& corner : path_.corners)
        if (FlatDistance(corner, from) > settings_.cornerReach) return corner;
    return goal;
}

}  // namespace BotAi
