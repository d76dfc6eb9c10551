#pragma once
// The rocket: flies straight along its forward direction, damages the first opponent of its owner it
// touches, leaves an explosion and returns to its pool. It passes through its owner and through trigger
// volumes, and vanishes 3 s after its life timer starts if it touches nothing.
//
// A rocket covers several world units per fixed step, more than a lamp post or a tree trunk is thick, so
// its trigger capsule also reaches back over the way it came since the last step: nothing it flew
// through between two steps is missed.
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

class CapsuleCollider;
class Rigidbody;
class Transform;

namespace GamePlay {

class RobotBehaviour;

class BulletBehaviour : public Component {
public:
    static constexpr float kLifeTime = 3;  // seconds

    Transform* explosionSpawn = nullptr;  // where the explosion is placed; the rocket itself if none
    float bulletSpeed = 0;                // world units per second
    float damage = 0;                     // 0 on a client: only the host's message changes hit points
    Ref<RobotBehaviour> owner;            // the robot that fired it

    // Sets the three values and starts the life timer.
    void Initial(RobotBehaviour* owner, float damage, float bulletSpeed);
    // (Re)starts the life timer: 3 s from now the rocket deactivates itself.
    void DisableTimer();

    void OnTriggerEnter(Collider& other) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void FixedUpdate() override;

private:
    Routine LifeTimer();
    void CoverTheWayBack(float reach);
    Rigidbody* body_ = nullptr;
    CapsuleCollider* sweep_ = nullptr;  // the trigger, along the rocket's forward axis
    float sweepRadius_ = 0;
    float coveredReach_ = -1;  // world units behind the rocket the trigger reaches
    Coroutine lifeTimer_;
};

}  // namespace GamePlay
