#pragma once
// Points the follow camera on its object at the local player's robot (its turret head) each time the
// robot is enabled: at the first spawn and after every respawn.
#include "platform/core/Component.h"

class CompleteCameraController;

class FollowLocalRobot : public Component {
public:
    CompleteCameraController* cameraController = nullptr;  // found on its object when not set

    void OnLocalPlayerRobotEnabled(bool value);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    bool listening_ = false;
};
