#include "VisualSight.h"

#include "battle/robot/RobotBehaviour.h"
#include "battle/robot/RobotsConstantsCharacteristics.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

namespace GamePlay {

void VisualSight::Awake() {
    if (!sightImage && transform()->childCount() > 0) sightImage = transform()->GetChild(0);
}

void VisualSight::Initial(RobotBehaviour& robot) {
    if (!sightImage) sightImage = transform();
    fillAmount = robot.angleFieldOfView / 360;
    const float across = RobotsConstantsCharacteristics::BulletRange * 2;
    sightImage->SetLocalScale(Vector3(across, across, across));
    // Laid flat on the ground, the sector centred on the aim.
    sightImage->SetLocalRotation(Quaternion::Euler(-90, 0, robot.angleFieldOfView / 2));
}

}  // namespace GamePlay
