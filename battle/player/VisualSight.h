#pragma once
// The aiming sight on the ground under the local robot: the robot's firing sector, `angleFieldOfView`
// wide and the gun's reach (BulletRange) long, centred on the aim. It is drawn as an outline on the
// ground (a line from the robot out to the reach, the arc, and back), redrawn every late frame of a drawn
// picture as the robot and its turret move. The radial image of the sector keeps its fill and scale for a
// picture of it.
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Color.h"

class LineRenderer;
class Transform;

namespace GamePlay {

class RobotBehaviour;

class VisualSight : public Component {
public:
    static constexpr int kArcSegments = 24;
    static constexpr float kGroundLift =
        0.15f;  // world units above the robot's feet, so the floor hides nothing
    static constexpr float kLineWidth = 0.35f;  // world units
    static constexpr Color kLineColor{1, 1, 1, 0.45f};

    // The radial image: the first child of the sight; its fill is the share of the circle drawn.
    Transform* sightImage = nullptr;
    float fillAmount = 1;             // 0..1
    LineRenderer* outline = nullptr;  // made when the sight is given its robot

    void Initial(RobotBehaviour& robot);

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    void Redraw();
    Ref<RobotBehaviour> robot_;
};

}  // namespace GamePlay
