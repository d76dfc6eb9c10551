#pragma once
// The local player's input: every frame it reads the virtual axes and buttons ("HorizontalPosition",
// "VerticalPosition", "Shoot", "Fire2", "Jump") and drives the bound robot and the abilities; in AR it also
// aims the turret at the floor point under the tracked touch. Disabled until Initial binds a robot, and
// again once the robot is forgotten ("LeaveGameScene").
#include "battle/robot/RobotInterfaces.h"

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Vector.h"

#include <optional>

class Transform;

namespace GamePlay {

class RobotsAbilitiesManager;

class PlayerController : public Component {
public:
    static constexpr float kArRayLength = 1000;  // world units

    static inline Vector2 MoveAxis{0, 0};  // last stick reading, shared by all instances
    IRobotController* robotController = nullptr;
    int playerId = 0;
    RobotsAbilitiesManager* abilitiesManager = nullptr;
    bool isAr = false;
    float rotateYCoefficient = 6;  // divisor of the turret-drag value
    int touchId = -1;              // finger id of the touch tracked for AR aiming, -1 for none
    std::optional<Vector3> currentArTarget;
    // The current camera; the stick is read in its frame. None until the cameras exist: yaw 0.
    Transform* currentCamera = nullptr;

    void Initial(IRobotController* robot, int localPlayerId);
    // From the turret-drag control, every late frame.
    void UpdateRotationY(float rotateY);
    // The frame in which an on-screen turret dial last handed UpdateRotationY its value; while one does,
    // every late frame, the autopilot does not hand it a second one.
    int dialFrame = -1;
    // The yaw (degrees) the stick is turned by: the current camera's.
    float CameraYaw() const;

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void OnLeaveGameScene();
    void OnLocalPlayerRobotEnabled(bool enabled);
    void TouchAiming();
    bool RobotAlive() const;

    Ref<Component> robotGuard_;  // the robot's component, so that a destroyed robot reads as none
};

}  // namespace GamePlay
