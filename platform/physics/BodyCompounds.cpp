/*
 * Keeps Bullet's objects in line with the collider and body tables. Resolve decides whether a
 * collider becomes a child of its body's compound or an object of its own, and RebuildShape
 * replaces its shape. Changes to a compound only mark the body dirty; RebuildBody then makes the
 * compound and rigid body anew. Replaced shapes are kept as retired until ClearRetired, which must
 * come after the rebuilds, because a compound holds plain pointers to its children.
 */
#include "BodyCompounds.h"

#include <algorithm>

void BodyCompounds::RemoveObject(ColliderEntry& e) {
    if (!e.object) return;
    // The world keeps a plain pointer, so the object must leave it before it is freed.
    bullet_.world.removeCollisionObject(e.object.get());
    e.object.reset();
}

void BodyCompounds::DetachFromBody(int slot) {
    ColliderEntry& e = tables_.colliders[slot];
    if (e.body >= 0 && e.child >= 0) {
        auto& kids = tables_.bodies[e.body].children;
        std::erase(kids, slot);
        tables_.bodies[e.body].dirty = true;
    }
    e.body = -1;
    e.child = -1;
    RemoveObject(e);
}

void BodyCompounds::AddObject(int slot) {
    ColliderEntry& e = tables_.colliders[slot];
    // Without a shape there is nothing to add yet; RebuildShape calls this again once it has made
    // one.
    if (!e.shape) return;
    e.object = std::make_unique<btCollisionObject>();
    e.object->setCollisionShape(e.shape.get());
    e.object->setUserIndex(slot);
    e.object->setUserIndex2(kColliderObject);
    int flags = e.collider->isTrigger() ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    flags |= e.body >= 0 ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    e.object->setCollisionFlags(flags);
    e.object->setActivationState(ISLAND_SLEEPING);
    e.pushed = ShapePose(e);
    e.object->setWorldTransform(e.pushed);
    bullet_.world.addCollisionObject(e.object.get());
    ++added_;
}

void BodyCompounds::Resolve(int slot) {
    ColliderEntry& e = tables_.colliders[slot];
    e.resolve = false;
    DetachFromBody(slot);
    Rigidbody* rb = PhysicsTables::FindBody(*e.collider);
    e.body = rb ? PhysicsTables::SlotOf(*rb) : -1;
    if (e.body >= 0 && !e.collider->isTrigger()) {
        // Any value from 0 up tells DetachFromBody and RebuildShape that the collider is in a
        // compound. It is no real index yet, so RebuildBody has to run before UpdateChildren.
        e.child = 0;  // set properly when the body rebuilds its compound
        tables_.bodies[e.body].children.push_back(slot);
        tables_.bodies[e.body].dirty = true;
    } else {
        AddObject(slot);
    }
}

void BodyCompounds::RebuildShape(int slot, Vector3 scale) {
    ColliderEntry& e = tables_.colliders[slot];
    if (e.shape) Retire(std::move(e.shape));
    e.shape = e.collider->CreateShape(scale, e.offset);
    e.scale = scale;
    e.shapeDirty = false;
    if (e.body >= 0 && e.child >= 0) {
        tables_.bodies[e.body].dirty = true;
    } else {
        RemoveObject(e);
        AddObject(slot);
    }
}

void BodyCompounds::RebuildBody(int slot) {
    BodyEntry& b = tables_.bodies[slot];
    b.dirty = false;
    if (b.rb) bullet_.world.removeRigidBody(b.rb.get());
    b.rb.reset();
    b.compound = std::make_unique<btCompoundShape>();
    // Sorting by `seq` makes child order independent of the order of joining: colliders with seq
    // 7, 3 and 5 become children as 3, 5, 7.
    std::sort(b.children.begin(), b.children.end(),
              [&](int x, int y) { return tables_.colliders[x].seq < tables_.colliders[y].seq; });
    btTransform pose = BodyPose(*b.body);
    btTransform inverse = pose.inverse();
    for (int c : b.children) {
        ColliderEntry& e = tables_.colliders[c];
        if (!e.shape) {
            e.child = -2;  // in the body, without a shape yet
            continue;
        }
        e.child = b.compound->getNumChildShapes();
        // Turns a world pose into one relative to the body: unrotated, a body at x = 10 and a
        // shape at x = 12 give x = 2.
        b.compound->addChildShape(inverse * ShapePose(e), e.shape.get());
    }
    Rigidbody& body = *b.body;
    const bool kinematic = body.isKinematic();
    btCollisionShape* shape = b.compound.get();
    if (b.compound->getNumChildShapes() == 0) {
        b.empty = std::make_unique<btEmptyShape>();
        shape = b.empty.get();
    }
    btVector3 inertia(0, 0, 0);
    if (!kinematic) {
        if (b.compound->getNumChildShapes() > 0) {
            b.compound->calculateLocalInertia(body.mass(), inertia);
        } else {
            inertia = btVector3(1, 1, 1) * body.mass();
        }
    }
    btRigidBody::btRigidBodyConstructionInfo info(kinematic ? 0 : body.mass(), nullptr, shape, inertia);
    info.m_startWorldTransform = pose;
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserIndex(slot);
    b.rb->setUserIndex2(kBodyObject);
    // Set before addRigidBody, which would otherwise give the body the world's gravity;
    // BodyStepping::Push sets gravity for each body instead.
    b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    if (kinematic)
        b.rb->setCollisionFlags(b.rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    b.rb->setActivationState(DISABLE_DEACTIVATION);
    b.pushedPosition = body.transform()->position();
    b.pushedRotation = body.transform()->rotation();
    bullet_.world.addRigidBody(b.rb.get());
    ++added_;
}

bool BodyCompounds::UpdateChildren(BodyEntry& b, const btTransform& pose, bool centerMoved) {
    btTransform inverse = pose.inverse();
    bool changed = false;
    for (int c : b.children) {
        ColliderEntry& e = tables_.colliders[c];
        if (e.child < 0 || !(e.movedInBody || centerMoved)) continue;
        e.movedInBody = false;
        btTransform rel = inverse * ShapePose(e);
        if (!Near(rel, b.compound->getChildTransform(e.child))) {
            // False puts off the compound's bounding box, which is recalculated once after the
            // loop. Updating the box in the world is left to the caller.
            b.compound->updateChildTransform(e.child, rel, false);
            changed = true;
        }
    }
    if (changed) b.compound->recalculateLocalAabb();
    return changed;
}
