#pragma once
// The robot of the player models. Besides the robot entity it has the physics movement lock (kinematic
// while locked), the automatic choice of a target every frame from what its vision cone sees, the
// single-player mercy rule on damage, and the driving model that turns the stick into motion.
#include "RobotBehaviour.h"

#include "platform/math/Vector.h"

#include <optional>

class AudioSource;

namespace GamePlay {

class RobotController : public RobotBehaviour {
public:
    static constexpr float kMercyHpShare = 0.1f;  // below this share of hit points ...
    static constexpr float kMercyFactor = 0.25f;  // ... a single-player robot takes this share of damage
    // Driving model.
    static constexpr float kStickDeadZone = 0.2f;        // a stick at or below this is released
    static constexpr float kSharpTurnAngle = 60;         // degrees: beyond this a fast robot brakes
    static constexpr float kReverseAngle = 135;          // degrees: from here on the robot backs up
    static constexpr float kReverseShare = 0.5f;         // reverse top speed, share of MoveSpeed
    static constexpr float kWallCheckShare = 0.3f;       // above this share of MoveSpeed walls are seen
    static constexpr float kWallCheckDistance = 8;       // world units ahead
    static constexpr float kWallSpeedShare = 0.1f;       // speed share left in front of a wall
    static constexpr float kCoastAnimationShare = 0.7f;  // a coasting robot animates above this share
    static constexpr const char* kWallTag = "Wall";

    Vector3 centerOfMass{0, -2, 0};  // given to the physics body when the robot starts (local)
    float currentMoveSpeed = 0;      // signed speed along the robot's forward direction
    AudioSource* newTargetSound = nullptr;
    std::optional<Vector3> serverMovePosition, serverBodyRotation;
    float lastY = 0;

    void LockMove(bool value) override;
    bool Shoot(bool isSync) override;

    // IRobotController
    // One step of the driving model, once per frame from the input: the stick `moveAxis` is turned by
    // `offsetAnglesY` degrees (the camera's yaw) into a world direction.
    void UpdateMoveController(Vector2 moveAxis, float offsetAnglesY) override;
    Vector3 GetVelocity() override;
    float GetAimAngleY() override;
    bool IsActive() override;
    IRobotAbilities* GetRobotAbilities() override;

    // One step of the target sensor and the automatic target choice.
    void UpdateTarget();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    float AdjustDamage(float damage) override;
};

}  // namespace GamePlay
