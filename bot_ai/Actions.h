#pragma once
// The action kinds of the bots' state graph. Parameters are the asset's and shared; what a bot must
// remember between frames (its goal point, its waypoint, its circle) is kept on its StateController.
#include "StateMachine.h"

#include <string>

namespace BotAi {

// The navigation destination becomes the picked target's position.
struct ChaseAction : ActionAi {
    void Act(StateController& controller) override;
};

// The navigation destination becomes `lastPosPlayer`, and the agent moves on.
struct FindeLastPosAction : ActionAi {
    void Act(StateController& controller) override;
};

// Heads for a random ground point `goalDistance` around the bot, keeping it until it is reached (or
// cannot be reached) so that the bot moves about instead of trembling in place.
struct BattelAction : ActionAi {
    static constexpr float kReachedDistance = 2;
    float goalDistance = 40;
    void Act(StateController& controller) override;
};

// Circles the bot about its current position: `RotateSpeed` radians per second on a circle of
// `Radius`.
struct MoveAroundAction : ActionAi {
    float RotateSpeed = 5;
    float Radius = 0.1f;
    void Act(StateController& controller) override;
};

struct EscapeAction : ActionAi {
    void Act(StateController&) override {}
};

struct ExplorerAction : ActionAi {
    std::string waypoints;  // not used
    void Act(StateController&) override {}
};

// Drives the bot from waypoint to waypoint of its `wayPointList`, in order and round again, moving on
// once within `reachDistance`; without waypoints it wanders to ground points `wanderDistance` away.
struct PatrolAction : ActionAi {
    float reachDistance = 4;
    float wanderDistance = 30;
    void Act(StateController& controller) override;
};

}  // namespace BotAi
