#pragma once
// A body moved by the physics simulation. The colliders on its object and on children without a
// body of their own make its shape. The body joins the world while it is enabled and its object is
// active. Scene and physics share one frame: the scene is left-handed and Bullet has no handedness of
// its own, so positions and rotations map 1:1 (a positive turn about +Y is a clockwise yaw seen from
// above in both).
//
// Each fixed step the object's transform is pushed to the body (code may move it at any time), the
// world steps, and a dynamic body's new pose is written back to the transform. A kinematic body is
// moved only by code (its transform, MovePosition/MoveRotation) and is never pushed by others.
#include "platform/core/Component.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

#include <cstdint>

class PhysicsWorld;

// Axes locked against the simulation, in world axes. Values as the usual engine's flags.
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return static_cast<RigidbodyConstraints>(~static_cast<uint32_t>(a) &
                                             static_cast<uint32_t>(RigidbodyConstraints::FreezeAll));
}
// True when every flag of `flags` is set in `value`.
constexpr bool HasConstraints(RigidbodyConstraints value, RigidbodyConstraints flags) {
    return (value & flags) == flags;
}

class Rigidbody : public Component {
public:
    ~Rigidbody() override;

    // World units per second. On a kinematic body the value is kept but moves nothing.
    Vector3 velocity() const;
    void SetVelocity(Vector3 value);
    // Degrees per second about each world axis (y > 0 turns clockwise seen from above, as yaw grows).
    Vector3 angularVelocity() const;
    void SetAngularVelocity(Vector3 degreesPerSecond);

    bool isKinematic() const { return isKinematic_; }
    void SetIsKinematic(bool value);
    // Off unless set: bodies float.
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool value);
    float mass() const { return mass_; }  // > 0
    void SetMass(float value);
    RigidbodyConstraints constraints() const { return constraints_; }
    void SetConstraints(RigidbodyConstraints value);
    // In the object's local space (unscaled), from its origin.
    Vector3 centerOfMass() const { return centerOfMass_; }
    void SetCenterOfMass(Vector3 value);
    Vector3 worldCenterOfMass() const;

    // The body's pose as the simulation has it (the transform's after the last step).
    Vector3 position() const;
    Quaternion rotation() const;
    // Moves the body to the pose at the next step; a kinematic body sweeps there and pushes dynamic
    // bodies out of its way.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;
    friend class PhysicsTables;
    friend class BodyStepping;

    Vector3 velocity_;
    Vector3 angularVelocity_;  // degrees per second
    bool isKinematic_ = false;
    bool useGravity_ = false;
    float mass_ = 1.0f;
    RigidbodyConstraints constraints_ = RigidbodyConstraints::None;
    Vector3 centerOfMass_;
    bool hasMovePosition_ = false, hasMoveRotation_ = false;
    Vector3 movePosition_;
    Quaternion moveRotation_;

    PhysicsWorld* world_ = nullptr;
    int slot_ = -1;  // index in the world's body table, -1 while not registered
};
