#pragma once
// The enemies a robot can see: inside a horizontal cone in front of its object, within range, with no
// obstacle on the straight line, alive and of another team. The list is refreshed every
// `findNewTargetsDelay` seconds once Initial has been called; nothing runs per frame.
#include "platform/core/Component.h"
#include "platform/core/Object.h"

#include <cstdint>
#include <vector>

class GameObject;

namespace GamePlay {

class FieldOfView : public Component {
public:
    float findNewTargetsDelay = 2;  // seconds between refreshes
    float viewAngle = 300;          // degrees, full opening; replaced by Initial
    uint32_t targetMask = 0;        // layers searched for candidates
    uint32_t obstacleMask = 0;      // layers that block the line of sight
    // Each visible enemy once per collider it carries, in the order physics found them.
    std::vector<Ref<GameObject>> visibleTargets;
    float ViewRadius = 0;  // world units
    int teamId = 0;

    // Sets the cone and the team, and (re)starts the refresh: the first one comes a full period later.
    void Initial(int currentTeamId, float viewAngle, float range);
    // One refresh now.
    void FindVisibleTargets();

private:
    Routine FindTargetsWithDelay(float delay);
    Coroutine refresh_;
};

}  // namespace GamePlay
