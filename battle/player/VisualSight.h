#pragma once
// The aiming sight on the ground under a robot: a radial image filled to the robot's firing sector,
// `angleFieldOfView` / 360 of a turn, scaled to the gun's reach (BulletRange × 2 across) and laid flat.
#include "platform/core/Component.h"

class Transform;

namespace GamePlay {

class RobotBehaviour;

class VisualSight : public Component {
public:
    // The radial image: the first child of the sight; its fill is the share of the circle drawn.
    Transform* sightImage = nullptr;
    float fillAmount = 1;  // 0..1

    void Initial(RobotBehaviour& robot);

protected:
    void Awake() override;
};

}  // namespace GamePlay
