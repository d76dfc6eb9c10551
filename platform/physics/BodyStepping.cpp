/*
 * Carries each body's state between the scene and Bullet: Push before a step or whenever Bullet
 * must see the scene's current state, ReadBack after a step. The scene places a body by its
 * transform and Bullet by its centre of mass, so both convert. Push records the pose it gave, and
 * ReadBack compares with that to see what the step changed. RebuildBody must have made the rigid
 * body first.
 */
#include "BodyStepping.h"

#include "platform/math/Mathf.h"

void BodyStepping::Push(BodyEntry& b, Vector3 gravity, bool forStep) {
    Rigidbody& body = *b.body;
    btRigidBody& rb = *b.rb;
    const Transform& t = *body.transform();
    Vector3 position = t.position();
    Quaternion rotation = t.rotation();
    bool sweep = false;
    if (body.hasMovePosition_) {
        position = body.movePosition_;
        sweep = true;
    }
    if (body.hasMoveRotation_) {
        rotation = body.moveRotation_.normalized();
        sweep = true;
    }
    body.hasMovePosition_ = body.hasMoveRotation_ = false;
    if (sweep) body.transform()->SetPositionAndRotation(position, rotation);
    // With position (1, 5, 0), centre of mass (0, 2, 0) and a half turn about z, the offset
    // becomes (0, -2, 0) and Bullet gets (1, 3, 0). ReadBack subtracts the same offset.
    btTransform pose = ToBt(position + rotation * body.centerOfMass(), rotation);
    if (!Near(pose, rb.getWorldTransform())) {
        rb.setWorldTransform(pose);
        // A kinematic body swept by MovePosition keeps its old interpolation pose, so Bullet gives it the
        // velocity of the move; any other change of place is a teleport.
        if (!(sweep && body.isKinematic())) rb.setInterpolationWorldTransform(pose);
        // A step refreshes the bounding boxes itself; outside one, queries would still find the
        // body at its old place.
        if (!forStep) bullet_.world.updateSingleAabb(&rb);
    }
    b.pushedPosition = position;
    b.pushedRotation = rotation;

    // Colliders on children may have moved relative to the body.
    const bool centerMoved = body.centerOfMass() != b.pushedCenterOfMass;
    b.pushedCenterOfMass = body.centerOfMass();
    // UpdateChildren stands first so that it runs for a step too.
    if (compounds_.UpdateChildren(b, pose, centerMoved) && !forStep) bullet_.world.updateSingleAabb(&rb);

    RigidbodyConstraints k = body.constraints();
    using RC = RigidbodyConstraints;
    btVector3 linear(HasConstraints(k, RC::FreezePositionX) ? 0 : 1,
                     HasConstraints(k, RC::FreezePositionY) ? 0 : 1,
                     HasConstraints(k, RC::FreezePositionZ) ? 0 : 1);
    btVector3 angular(HasConstraints(k, RC::FreezeRotationX) ? 0 : 1,
                      HasConstraints(k, RC::FreezeRotationY) ? 0 : 1,
                      HasConstraints(k, RC::FreezeRotationZ) ? 0 : 1);
    rb.setLinearFactor(linear);
    rb.setAngularFactor(angular);
    if (!body.isKinematic()) {
        // A frozen axis has factor 0: with Y frozen, (3, -4, 0) goes in as (3, 0, 0).
        rb.setLinearVelocity(ToBt(body.velocity_) * linear);
        rb.setAngularVelocity(ToBt(body.angularVelocity_ * Mathf::Deg2Rad) * angular);
        rb.setGravity(body.useGravity() ? ToBt(gravity) : btVector3(0, 0, 0));
    }
}

void BodyStepping::ReadBack(BodyEntry& b) {
    Rigidbody& body = *b.body;
    if (body.isKinematic()) return;
    const btTransform& pose = b.rb->getWorldTransform();
    Quaternion rotation = FromBt(pose.getRotation()).normalized();
    Vector3 position = FromBt(pose.getOrigin()) - rotation * body.centerOfMass();
    using RC = RigidbodyConstraints;
    RigidbodyConstraints k = body.constraints();
    // Frozen axes keep exactly what the scene gave, whatever the solver did in between.
    if (HasConstraints(k, RC::FreezePositionX)) position.x = b.pushedPosition.x;
    if (HasConstraints(k, RC::FreezePositionY)) position.y = b.pushedPosition.y;
    if (HasConstraints(k, RC::FreezePositionZ)) position.z = b.pushedPosition.z;
    if (HasConstraints(k, RC::FreezeRotation)) rotation = b.pushedRotation;
    // A body that did not move leaves its transform untouched.
    if (position != b.pushedPosition || rotation != b.pushedRotation)
        body.transform()->SetPositionAndRotation(position, rotation);
    body.velocity_ = FromBt(b.rb->getLinearVelocity());
    body.angularVelocity_ = FromBt(b.rb->getAngularVelocity()) * Mathf::Rad2Deg;
}
