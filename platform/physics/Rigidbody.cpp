/*
 * Holds a body's settings and motion, and keeps it registered with the physics world while
 * enabled. Velocities, gravity use, constraints and move targets are only stored here. Mass, the
 * kinematic flag and the centre of mass also mark the body for a rebuild at the next sync.
 */
#include "Rigidbody.h"

#include "PhysicsWorld.h"
#include "platform/core/Engine.h"
#include "platform/core/Transform.h"

#include <algorithm>

Rigidbody::~Rigidbody() {
    // OnDisable clears world_, so this acts only on a body destroyed while still registered.
    if (world_ && slot_ >= 0) world_->Unregister(*this);
}

void Rigidbody::OnEnable() {
    world_ = &Engine::current().Service<PhysicsWorld>();
    world_->Register(*this);
}

void Rigidbody::OnDisable() {
    if (!world_) return;
    world_->Unregister(*this);
    world_ = nullptr;
}

Vector3 Rigidbody::velocity() const { return velocity_; }
void Rigidbody::SetVelocity(Vector3 value) { velocity_ = value; }
Vector3 Rigidbody::angularVelocity() const { return angularVelocity_; }
void Rigidbody::SetAngularVelocity(Vector3 degreesPerSecond) { angularVelocity_ = degreesPerSecond; }

void Rigidbody::SetIsKinematic(bool value) {
    if (isKinematic_ == value) return;
    isKinematic_ = value;
    if (world_ && slot_ >= 0) world_->MarkDirty(*this);
}

void Rigidbody::SetUseGravity(bool value) { useGravity_ = value; }

void Rigidbody::SetMass(float value) {
    // Bullet treats mass 0 as static, so 0 or -5 becomes 1e-7.
    mass_ = std::max(value, 1e-7f);
    if (world_ && slot_ >= 0) world_->MarkDirty(*this);
}

void Rigidbody::SetConstraints(RigidbodyConstraints value) { constraints_ = value; }

void Rigidbody::SetCenterOfMass(Vector3 value) {
    centerOfMass_ = value;
    if (world_ && slot_ >= 0) world_->MarkDirty(*this);
}

Vector3 Rigidbody::worldCenterOfMass() const {
    // Scale is left out: centre (0, 1, 0) on an unrotated body at (5, 2, 0) gives (5, 3, 0) at any
    // scale.
    return transform()->position() + transform()->rotation() * centerOfMass_;
}

Vector3 Rigidbody::position() const { return transform()->position(); }
Quaternion Rigidbody::rotation() const { return transform()->rotation(); }

void Rigidbody::MovePosition(Vector3 position) {
    movePosition_ = position;
    // Any vector is a valid target, so a flag marks a pending move; a later call replaces the
    // target.
    hasMovePosition_ = true;
}

void Rigidbody::MoveRotation(Quaternion rotation) {
    moveRotation_ = rotation;
    hasMoveRotation_ = true;
}
