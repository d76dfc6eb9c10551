#pragma once
// What the rest of the battle sees of a robot. A robot implements all four; weapons and sensors know
// only IDamagable, the hit-point bars IHUDInfo, drivers (input, bots, network sync) IRobotController,
// the abilities IRobotAbilities.
#include "platform/math/Vector.h"

#include <optional>

namespace GamePlay {

class RobotBehaviour;
struct IRobotAbilities;

struct IDamagable {
    virtual ~IDamagable() = default;
    virtual bool IsAlive() = 0;
    virtual bool IsOpponent(int teamId) = 0;
    virtual void GetDamage(float damage, RobotBehaviour* attacker, bool vibro) = 0;
    virtual float GetPercentCurrentHp() = 0;
    virtual float GetCurrentHp() = 0;
    virtual Vector3 GetPosition() = 0;
    virtual int GetPlayerId() = 0;
};

struct HUDInfo {
    Vector3 position;
    float maxHp = 0;
    float currentHp = 0;
    int playerId = 0;
};

struct IHUDInfo {
    virtual ~IHUDInfo() = default;
    // All zero when the robot object no longer exists.
    virtual HUDInfo GetHUDInfo() = 0;
    virtual bool IsAlive() = 0;
};

struct IRobotController {
    virtual ~IRobotController() = default;
    virtual void UpdateRotateController(float rotateY, bool isSyncServer, float speedMode) = 0;
    virtual void UpdateMoveController(Vector2 moveAxis, float offsetAnglesY) = 0;
    virtual void LookAtTargetAr(std::optional<Vector3> targetPos) = 0;
    virtual Vector3 GetPosition() = 0;
    virtual Vector3 GetVelocity() = 0;
    virtual float GetAimAngleY() = 0;
    virtual bool IsActive() = 0;
    virtual IRobotAbilities* GetRobotAbilities() = 0;
};

// `isSync` is true when the action replays a decision made on another device.
struct IRobotAbilities {
    virtual ~IRobotAbilities() = default;
    virtual void UseAcceleration(bool isSync) = 0;
    virtual void RocketSpawn(bool isSync) = 0;
    virtual bool Shoot(bool isSync) = 0;
    virtual int GetPlayerId() = 0;
};

}  // namespace GamePlay
