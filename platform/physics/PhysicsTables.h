#pragma once
// The tables of one physics world: an entry for every registered collider and body, at the slot the
// component keeps, with what Bullet holds for it. Internal to platform/physics.
#include "BulletConvert.h"
#include "Collider.h"
#include "Physics.h"
#include "Rigidbody.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// Objects in the Bullet world carry their table index (user index) and their kind (user index 2).
constexpr int kColliderObject = 1;
constexpr int kBodyObject = 2;

struct ColliderEntry {
    Collider* collider = nullptr;  // null: free slot
    uint64_t seq = 0;
    std::unique_ptr<btCollisionShape> shape;
    Vector3 scale;   // lossy scale the shape was made for
    Vector3 offset;  // shape frame in the object's local space, before scale
    bool shapeDirty = true;
    bool resolve = true;                        // attachment to recompute
    int body = -1;                              // body slot when the collider moves with one
    int child = -1;                             // index in the body's compound (solid colliders of a body)
    std::unique_ptr<btCollisionObject> object;  // static colliders and triggers of bodies
    btTransform pushed = btTransform::getIdentity();
    // Transform::LatestVersion() when `pushed` and `scale` were computed: static colliders rarely move,
    // and their chains tell so by their versions.
    uint64_t synced = 0;
    // A solid collider of a body: its pose relative to the body may have changed since the body last
    // took it.
    bool movedInBody = true;
    // Polled at every sync (or about to be); otherwise it stands still and the transforms of its chain,
    // in `watching`, tell the world when one is written.
    bool polling = false;
    int stillSyncs = 0;  // syncs in a row that found its chain unwritten
    std::vector<Transform*> watching;
};

struct BodyEntry {
    Rigidbody* body = nullptr;  // null: free slot
    uint64_t seq = 0;
    bool dirty = true;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    std::unique_ptr<btRigidBody> rb;
    std::vector<int> children;  // collider slots in compound order
    Vector3 pushedPosition;
    Quaternion pushedRotation;
    Vector3 pushedCenterOfMass;
};

class PhysicsTables {
public:
    // Slots are reused; `seq` orders entries by registration, whatever their slots.
    int Add(Collider& c);
    int Add(Rigidbody& b);
    void Free(Collider& c);
    void Free(Rigidbody& b);
    int colliderCount() const { return static_cast<int>(colliders.size() - freeColliders_.size()); }
    int bodyCount() const { return static_cast<int>(bodies.size() - freeBodies_.size()); }

    static int SlotOf(const Collider& c) { return c.slot_; }
    static int SlotOf(const Rigidbody& b) { return b.slot_; }
    // The nearest registered body on the collider's object or a parent, or null.
    static Rigidbody* FindBody(const Collider& c);

    // Owner body of a Bullet object: the body itself, or the body a trigger collider moves with.
    int OwnerOf(const btCollisionObject* o) const {
        int i = o->getUserIndex();
        return o->getUserIndex2() == kBodyObject ? i : colliders[i].body;
    }
    // The collider of a Bullet object that a contact or query point touched (`index`: compound child).
    int ColliderAt(const btCollisionObject* o, int index) const;

    bool Eligible(int slot, uint32_t mask, QueryTriggerInteraction triggers) const {
        const ColliderEntry& e = colliders[slot];
        if (!e.collider || !e.shape) return false;
        if (e.collider->isTrigger() && triggers == QueryTriggerInteraction::Ignore) return false;
        int layer = e.collider->gameObject()->layer();
        return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0;
    }
    // Calls `f(slot, shape, worldPose, object)` for each eligible collider of a Bullet object.
    template <class F>
    void ForEachCollider(const btCollisionObject* o, uint32_t mask, QueryTriggerInteraction triggers,
                         F f) const {
        int i = o->getUserIndex();
        if (o->getUserIndex2() == kColliderObject) {
            if (Eligible(i, mask, triggers)) f(i, *colliders[i].shape, o->getWorldTransform(), o);
            return;
        }
        const BodyEntry& b = bodies[i];
        for (int c : b.children) {
            const ColliderEntry& e = colliders[c];
            if (e.child < 0 || !Eligible(c, mask, triggers)) continue;
            f(c, *e.shape, o->getWorldTransform() * b.compound->getChildTransform(e.child), o);
        }
    }

    std::vector<ColliderEntry> colliders;
    std::vector<BodyEntry> bodies;

private:
    std::vector<int> freeColliders_, freeBodies_;
    uint64_t nextSeq_ = 1;
};

// Poses as the sync compares them: equal to within rounding.
inline bool Near(const btTransform& a, const btTransform& b) {
    constexpr btScalar kEps = 1e-6f;
    btQuaternion p = a.getRotation(), q = b.getRotation();
    if (p.dot(q) < 0) q = -q;
    return (a.getOrigin() - b.getOrigin()).length2() < kEps * kEps && std::fabs(p.x() - q.x()) < kEps &&
           std::fabs(p.y() - q.y()) < kEps && std::fabs(p.z() - q.z()) < kEps &&
           std::fabs(p.w() - q.w()) < kEps;
}

// World pose of a collider's shape frame (at `offset` in its object's local space) and its object's
// lossy scale, in one walk up the hierarchy with the arithmetic of Transform's own getters.
struct ShapeFrame {
    btTransform pose;
    Vector3 scale;
};
inline ShapeFrame FrameOf(const Transform& leaf, Vector3 offset) {
    Vector3 point = offset, scale = Vector3::one();
    Quaternion rotation;
    for (const Transform* t = &leaf; t; t = t->parent()) {
        point = t->localPosition() + t->localRotation() * Vector3::Scale(t->localScale(), point);
        rotation = t->localRotation() * rotation;
        scale = Vector3::Scale(t->localScale(), scale);
    }
    return {ToBt(point, rotation.normalized()), scale};
}
inline btTransform ShapePose(const ColliderEntry& e) {
    return FrameOf(*e.collider->transform(), e.offset).pose;
}
inline btTransform BodyPose(const Rigidbody& b) {
    const Transform& t = *b.transform();
    return ToBt(t.position() + t.rotation() * b.centerOfMass(), t.rotation());
}
