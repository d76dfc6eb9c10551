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

    Vector3 centerOfMass{0, -2, 0};  // given to the physics body when the robot starts (local)
    float currentMoveSpeed = 0;      // signed speed along the robot's forward direction
    AudioSource* newTargetSound = nullptr;
    std::optional<Vector3> serverMovePosition, serverBodyRotation;
    float lastY = 0;

    void LockMove(bool value) override;
    bool Shoot(bool isSync) override;

    // IRobotController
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
