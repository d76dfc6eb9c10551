#pragma once
// Keeps a robot on a nav mesh path to a goal that may move. A new path is asked for only when the goal
// has moved off the one the path leads to by more than `retargetDistance`, or than `retargetShare` of
// the way still to go when that is more: a chased robot moves every frame, and a far one need not be
// followed exactly until the robot comes near. A bot's navigation agent keeps its path and follows it
// itself; the autopilot steers by a path of its own, renewed every `refreshTime` seconds besides, as the
// stick does not keep the robot on it exactly.
#include "platform/math/Vector.h"
#include "platform/navigation/NavMesh.h"

class NavMeshAgent;

namespace BotAi {

// Distance on the ground (x and z).
inline float FlatDistance(Vector3 a, Vector3 b) { return Vector2::Distance({a.x, a.z}, {b.x, b.z}); }

class PathFollower {
public:
    struct Settings {
        float retargetDistance;   // world units
        float retargetShare = 0;  // of the distance to the goal
        float refreshTime = 0;    // seconds; a path of its own only
        float cornerReach = 0;    // world units on the ground: a corner this close is passed; own path only
    };

    explicit PathFollower(Settings settings) : settings_(settings) {}

    // Hands `goal` to `agent` when the agent has no path or its destination is off the goal.
    void Lead(NavMeshAgent& agent, Vector3 goal) const;
    // The agent has a path and its destination is `point`, within `retargetDistance` on the ground.
    bool LeadsTo(const NavMeshAgent& agent, Vector3 point) const;

    // The point to steer for on the way from `from` to `goal`, `dt` seconds after the last call: the
    // first corner of the path farther than `cornerReach`, or the goal when every corner is passed.
    Vector3 NextCorner(float dt, Vector3 from, Vector3 goal);
    // The next NextCorner asks for a new path.
    void Refresh() { clock_ = 0; }

private:
    bool OffGoal(Vector3 from, Vector3 goal, Vector3 pathGoal) const;

    Settings settings_;
    NavMeshPath path_;
    Vector3 pathGoal_;
    float clock_ = 0;  // seconds until the path is renewed
};

}  // namespace BotAi
