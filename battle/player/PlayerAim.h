#pragma once
// The local robot's aiming sight: creates the sight under the aim pivot and tells the HUD crosshair where
// the robot aims (its target, or 35 units ahead of the pivot) and in which colour.
#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/math/Color.h"
#include "platform/math/Vector.h"

class Template;
class Transform;

namespace GamePlay {

class RobotBehaviour;

struct AimInfo {
    Vector3 aimPosition;
    Color aimColor;
};

class PlayerAim : public Component {
public:
    static constexpr float kAimAhead = 35;  // world units ahead of the pivot without a target
    static constexpr Color kTargetColor{0.56f, 0, 0, 1};
    static constexpr Color kFreeColor{1, 1, 1, 0.7f};

    const Template* visualSightPref = nullptr;  // content; the sight is built without one
    Transform* aimRootTransform = nullptr;
    RobotBehaviour* robotBehaviour = nullptr;

    AimInfo GetAimInfo();
    // The created sight's object, or null.
    GameObject* Sight() const { return sight_; }

protected:
    void Awake() override;
    void Start() override;

private:
    Routine WaitForConnection();
    void CreateSight();
    GameObject* sight_ = nullptr;
};

}  // namespace GamePlay
