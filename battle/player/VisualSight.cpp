/*
 * Draws the firing sector as a closed line that follows the aim of the robot it was given. Initial
 * has to run first: it stores the robot, sizes the radial image and makes the line, and until then
 * Redraw returns without drawing. Afterwards the late frames of a drawn picture compute the points
 * anew, so the outline follows a turning turret.
 */
#include "VisualSight.h"

#include "battle/robot/RobotBehaviour.h"
#include "battle/robot/RobotsConstantsCharacteristics.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/math/Mathf.h"
#include "platform/math/Quaternion.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/RenderRegistry.h"

#include <cmath>

namespace GamePlay {

void VisualSight::Awake() {
    if (!sightImage && transform()->childCount() > 0) sightImage = transform()->GetChild(0);
}

void VisualSight::Initial(RobotBehaviour& robot) {
    robot_ = &robot;
    if (!sightImage) sightImage = transform();
    // A sector 90 degrees wide fills 90 / 360 = 0.25 of the circle.
    fillAmount = robot.angleFieldOfView / 360;
    const float across = RobotsConstantsCharacteristics::BulletRange * 2;
    sightImage->SetLocalScale(Vector3(across, across, across));
    // Laid flat on the ground, the sector centred on the aim.
    sightImage->SetLocalRotation(Quaternion::Euler(-90, 0, robot.angleFieldOfView / 2));
    if (!outline) outline = gameObject()->AddComponent<LineRenderer>();
    outline->width = kLineWidth;
    outline->color = kLineColor;
    // 24 segments need 25 arc points, and the origin stands at both ends: 27 points, which Redraw
    // overwrites without resizing.
    outline->positions.assign(kArcSegments + 3, Vector3::zero());
    Redraw();
}

void VisualSight::LateUpdate() {
    // Only the look: where no frame is drawn the outline waits.
    if (RenderRegistry::current().drawn) Redraw();
}

void VisualSight::Redraw() {
    RobotBehaviour* robot = robot_.get();
    if (!robot || !outline || !robot->aimRoot) return;
    const Transform& aim = *robot->aimRoot;
    Vector3 origin = aim.position();
    // The height comes from the robot's position and not from the aim's, so the line lies near the
    // ground.
    origin.y = robot->GetPosition().y + kGroundLift;
    const float heading = aim.yaw();
    const float half = robot->angleFieldOfView / 2;
    const float reach = RobotsConstantsCharacteristics::BulletRange;
    outline->positions.front() = origin;
    // With heading 0 and a width of 60 the yaw runs from -30 at i = 0 through 0 at i = 12 to 30 at
    // i = 24.
    for (int i = 0; i <= kArcSegments; ++i) {
        // Yaw turns clockwise seen from above, from +Z towards +X.
        const float yaw = (heading - half + robot->angleFieldOfView * static_cast<float>(i) / kArcSegments) *
                          Mathf::Deg2Rad;
        outline->positions[static_cast<size_t>(i) + 1] =
            origin + Vector3(std::sin(yaw), 0, std::cos(yaw)) * reach;
    }
    outline->positions.back() = origin;
}

}  // namespace GamePlay
