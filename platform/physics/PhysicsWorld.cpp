#include "PhysicsWorld.h"

#include "BulletConvert.h"
#include "Collider.h"
#include "Rigidbody.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <LinearMath/btAabbUtil2.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <unordered_map>

namespace {

// Objects in the Bullet world carry their table index (user index) and their kind (user index 2).
constexpr int kColliderObject = 1;
constexpr int kBodyObject = 2;
// Rays longer than this are cut to it; battlefields are a few hundred units across.
constexpr float kLongestRay = 100000.0f;

bool Near(const btTransform& a, const btTransform& b) {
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
ShapeFrame FrameOf(const Transform& leaf, Vector3 offset) {
    Vector3 point = offset, scale = Vector3::one();
    Quaternion rotation;
    for (const Transform* t = &leaf; t; t = t->parent()) {
        point = t->localPosition() + t->localRotation() * Vector3::Scale(t->localScale(), point);
        rotation = t->localRotation() * rotation;
        scale = Vector3::Scale(t->localScale(), scale);
    }
    return {ToBt(point, rotation.normalized()), scale};
}

// True when `worldPoint` lies strictly inside a convex primitive.
bool Inside(const btCollisionShape& shape, const btTransform& pose, const btVector3& worldPoint) {
    btVector3 p = pose.invXform(worldPoint);
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            return std::fabs(p.x()) < h.x() && std::fabs(p.y()) < h.y() && std::fabs(p.z()) < h.z();
        }
        case SPHERE_SHAPE_PROXYTYPE:
            return p.length() < static_cast<const btSphereShape&>(shape).getRadius();
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto& c = static_cast<const btCapsuleShape&>(shape);
            int up = c.getUpAxis();
            btScalar along = std::clamp<btScalar>(p[up], -c.getHalfHeight(), c.getHalfHeight());
            btVector3 axisPoint(0, 0, 0);
            axisPoint[up] = along;
            return (p - axisPoint).length() < c.getRadius();
        }
        default:
            return false;
    }
}

}  // namespace

// ---- tables ------------------------------------------------------------------------------------

struct PhysicsWorld::Impl : TransformObserver {
    struct ColliderEntry {
        Collider* collider = nullptr;  // null: free slot
        uint64_t seq = 0;
        std::unique_ptr<btCollisionShape> shape;
        Vector3 scale;   // lossy scale the shape was made for
        Vector3 offset;  // shape frame in the object's local space, before scale
        bool shapeDirty = true;
        bool resolve = true;  // attachment to recompute
        int body = -1;        // body slot when the collider moves with one
        int child = -1;       // index in the body's compound (solid colliders of a body)
        std::unique_ptr<btCollisionObject> object;  // static colliders and triggers of bodies
        btTransform pushed = btTransform::getIdentity();
        // The transforms up the hierarchy that `pushed` and `scale` were computed from, with their
        // versions: comparing them is far cheaper than computing the world pose again, and static
        // colliders rarely move.
        struct Link {
            Transform* transform;
            uint64_t version;
        };
        std::vector<Link> chain;
        // A solid collider of a body: its pose relative to the body may have changed since the body last
        // took it.
        bool movedInBody = true;
        // Polled at every sync (in `polled`, or about to be); otherwise it stands still and its chain's
        // transforms tell the world when one is written.
        bool polling = false;
        int stillSyncs = 0;  // syncs in a row that found its chain unwritten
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

    struct Dispatcher : btCollisionDispatcher {
        Impl* impl;
        Dispatcher(btCollisionConfiguration* c, Impl* i) : btCollisionDispatcher(c), impl(i) {}
        bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
            return impl->ShouldPair(a, b);
        }
    };
    struct PairFilter : btOverlapFilterCallback {
        Impl* impl;
        explicit PairFilter(Impl* i) : impl(i) {}
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
            return impl->ShouldPair(static_cast<const btCollisionObject*>(a->m_clientObject),
                                    static_cast<const btCollisionObject*>(b->m_clientObject));
        }
    };

    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher{&config, this};
    btDbvtBroadphase broadphase;
    std::vector<std::pair<const btDbvtNode*, btScalar>> rayStack;  // kept between ray casts
    btSequentialImpulseConstraintSolver solver;
    // Only rigid bodies are ever awake here: collider objects are static or kinematic and sleep, and the
    // sync moves their bounds itself. Bullet's own pass would look at every collider of the level at each
    // step to find the few bodies; this one takes them from the body table, in the order of the world's
    // array as Bullet does.
    struct World : btDiscreteDynamicsWorld {
        using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
        const std::vector<BodyEntry>* bodies = nullptr;
        std::vector<btRigidBody*> awake;
        void updateAabbs() override {
            awake.clear();
            for (const BodyEntry& b : *bodies)
                if (b.rb && b.rb->isActive()) awake.push_back(b.rb.get());
            std::sort(awake.begin(), awake.end(), [](const btRigidBody* a, const btRigidBody* b) {
                return a->getWorldArrayIndex() < b->getWorldArrayIndex();
            });
            for (btRigidBody* body : awake) updateSingleAabb(body);
        }
    };
    World world{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter{this};

    std::vector<ColliderEntry> colliders;
    std::vector<int> freeColliders;
    // Colliders whose chains are compared at each sync, in slot order, and those joining them at the next.
    // A collider without a body that stood still for a while leaves them: the transforms of its chain
    // are watched instead, and a write to one brings it back.
    std::vector<int> polled, joining;
    struct Watcher {
        int slot;
        uint64_t seq;
    };
    std::unordered_map<Transform*, std::vector<Watcher>> watched;
    std::vector<BodyEntry> bodies;
    std::vector<int> freeBodies;
    std::vector<std::unique_ptr<btCollisionShape>> retiredShapes;  // may still sit in a compound
    uint64_t nextSeq = 1;
    int addedSinceSync = 0;
    bool dirty = true;
    int64_t syncedFrame = -1, syncedStep = -1;
    std::vector<std::pair<int, int>> touching;  // collider slot pairs of trigger contacts, sorted

    Impl() {
        world.bodies = &bodies;
        world.getPairCache()->setOverlapFilterCallback(&filter);
        // Collider objects sleep and have their bounds updated here when they move; bodies stay awake.
        world.setForceUpdateAllAabbs(false);
        // Bodies are moved before every query as well as before every step; new pairs are looked for once
        // per step rather than at each move.
        broadphase.m_deferedcollide = true;
        world.setGravity(btVector3(0, 0, 0));
    }
    ~Impl() {
        for (auto& [t, _] : watched) t->SetObserver(nullptr);
        for (auto& b : bodies)
            if (b.rb) world.removeRigidBody(b.rb.get());
        for (auto& c : colliders)
            if (c.object) world.removeCollisionObject(c.object.get());
    }

    // Owner body of a Bullet object: the body itself, or the body a trigger collider moves with.
    int OwnerOf(const btCollisionObject* o) const {
        int i = o->getUserIndex();
        return o->getUserIndex2() == kBodyObject ? i : colliders[i].body;
    }
    bool ShouldPair(const btCollisionObject* a, const btCollisionObject* b) const {
        int oa = OwnerOf(a), ob = OwnerOf(b);
        if (oa >= 0 && oa == ob) return false;
        if (oa < 0 && ob < 0) return false;
        auto active = [&](const btCollisionObject* o) {
            int i = o->getUserIndex();
            if (o->getUserIndex2() == kBodyObject) return !bodies[i].body->isKinematic();
            return colliders[i].collider->isTrigger();
        };
        auto solidless = [&](const btCollisionObject* o) {
            return o->getUserIndex2() == kBodyObject && bodies[o->getUserIndex()].children.empty();
        };
        if (solidless(a) || solidless(b)) return false;
        // Something must be dynamic or a trigger for a contact to matter.
        return active(a) || active(b);
    }

    // Pose of a collider's shape frame in the world, and its lossy scale.
    static btTransform ShapePose(const ColliderEntry& e) {
        return FrameOf(*e.collider->transform(), e.offset).pose;
    }
    static btTransform BodyPose(const Rigidbody& b) {
        const Transform& t = *b.transform();
        return ToBt(t.position() + t.rotation() * b.centerOfMass(), t.rotation());
    }

    void RemoveObject(ColliderEntry& e) {
        if (!e.object) return;
        world.removeCollisionObject(e.object.get());
        e.object.reset();
    }
    void DetachFromBody(int slot) {
        ColliderEntry& e = colliders[slot];
        if (e.body >= 0 && e.child >= 0) {
            auto& kids = bodies[e.body].children;
            std::erase(kids, slot);
            bodies[e.body].dirty = true;
        }
        e.body = -1;
        e.child = -1;
        RemoveObject(e);
    }
    void AddObject(int slot) {
        ColliderEntry& e = colliders[slot];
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
        world.addCollisionObject(e.object.get());
        ++addedSinceSync;
    }

    void Resolve(int slot) {
        ColliderEntry& e = colliders[slot];
        e.resolve = false;
        DetachFromBody(slot);
        Rigidbody* rb = FindBody(*e.collider);
        e.body = rb ? rb->slot_ : -1;
        if (e.body >= 0 && !e.collider->isTrigger()) {
            e.child = 0;  // set properly when the body rebuilds its compound
            bodies[e.body].children.push_back(slot);
            bodies[e.body].dirty = true;
        } else {
            AddObject(slot);
        }
    }

    void RebuildShape(int slot, Vector3 scale) {
        ColliderEntry& e = colliders[slot];
        if (e.shape) retiredShapes.push_back(std::move(e.shape));
        e.shape = e.collider->CreateShape(scale, e.offset);
        e.scale = scale;
        e.shapeDirty = false;
        if (e.body >= 0 && e.child >= 0) {
            bodies[e.body].dirty = true;
        } else {
            RemoveObject(e);
            AddObject(slot);
        }
    }

    void RebuildBody(int slot) {
        BodyEntry& b = bodies[slot];
        b.dirty = false;
        if (b.rb) world.removeRigidBody(b.rb.get());
        b.rb.reset();
        b.compound = std::make_unique<btCompoundShape>();
        std::sort(b.children.begin(), b.children.end(),
                  [&](int x, int y) { return colliders[x].seq < colliders[y].seq; });
        btTransform pose = BodyPose(*b.body);
        btTransform inverse = pose.inverse();
        std::vector<int> kept;
        for (int c : b.children) {
            ColliderEntry& e = colliders[c];
            if (!e.shape) {
                e.child = -2;  // in the body, without a shape yet
                continue;
            }
            e.child = b.compound->getNumChildShapes();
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
        b.rb->setFlags(b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        if (kinematic)
            b.rb->setCollisionFlags(b.rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        b.rb->setActivationState(DISABLE_DEACTIVATION);
        b.pushedPosition = body.transform()->position();
        b.pushedRotation = body.transform()->rotation();
        world.addRigidBody(b.rb.get());
        ++addedSinceSync;
    }

    // `forStep`: a step follows at once, and Bullet finds the bounds of every body (bodies never sleep) as
    // the step begins, so they are left to it.
    void PushBody(BodyEntry& b, Vector3 gravity, bool forStep) {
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
        btTransform pose = ToBt(position + rotation * body.centerOfMass(), rotation);
        if (!Near(pose, rb.getWorldTransform())) {
            rb.setWorldTransform(pose);
            // A kinematic body swept by MovePosition keeps its old interpolation pose, so Bullet gives it
            // the velocity of the move; any other change of place is a teleport.
            if (!(sweep && body.isKinematic())) rb.setInterpolationWorldTransform(pose);
            if (!forStep) world.updateSingleAabb(&rb);
        }
        b.pushedPosition = position;
        b.pushedRotation = rotation;

        // Colliders on children may have moved relative to the body.
        btTransform inverse = pose.inverse();
        const bool centerMoved = body.centerOfMass() != b.pushedCenterOfMass;
        b.pushedCenterOfMass = body.centerOfMass();
        bool changed = false;
        for (int c : b.children) {
            ColliderEntry& e = colliders[c];
            if (e.child < 0 || !(e.movedInBody || centerMoved)) continue;
            e.movedInBody = false;
            btTransform rel = inverse * ShapePose(e);
            if (!Near(rel, b.compound->getChildTransform(e.child))) {
                b.compound->updateChildTransform(e.child, rel, false);
                changed = true;
            }
        }
        if (changed) {
            b.compound->recalculateLocalAabb();
            if (!forStep) world.updateSingleAabb(&rb);
        }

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
            rb.setLinearVelocity(ToBt(body.velocity_) * linear);
            rb.setAngularVelocity(ToBt(body.angularVelocity_ * Mathf::Deg2Rad) * angular);
            rb.setGravity(body.useGravity() ? ToBt(gravity) : btVector3(0, 0, 0));
        }
    }

    void ReadBack(BodyEntry& b) {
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
        if (position != b.pushedPosition || rotation != b.pushedRotation)
            body.transform()->SetPositionAndRotation(position, rotation);
        body.velocity_ = FromBt(b.rb->getLinearVelocity());
        body.angularVelocity_ = FromBt(b.rb->getAngularVelocity()) * Mathf::Rad2Deg;
    }

    static bool Unmoved(const ColliderEntry& e) {
        size_t i = 0;
        for (const Transform* t = e.collider->transform(); t; t = t->parent(), ++i) {
            if (i == e.chain.size()) return false;
            const auto& l = e.chain[i];
            if (l.transform != t || l.version != t->version()) return false;
        }
        return i == e.chain.size();
    }
    // Nothing between the collider and `body` (the transform of the body it belongs to) was written.
    static bool UnmovedBelow(const ColliderEntry& e, const Transform* body) {
        size_t i = 0;
        for (const Transform* t = e.collider->transform(); t != body; t = t->parent(), ++i) {
            if (!t || i == e.chain.size()) return false;
            const auto& l = e.chain[i];
            if (l.transform != t || l.version != t->version()) return false;
        }
        return true;
    }
    static void Remember(ColliderEntry& e) {
        e.chain.clear();
        for (Transform* t = e.collider->transform(); t; t = t->parent()) e.chain.push_back({t, t->version()});
    }

    // ---- which colliders are polled ----

    // Syncs in a row a collider without a body must find unmoved before its transforms are watched instead.
    static constexpr int kStillSyncs = 8;

    void Poll(int slot) {
        ColliderEntry& e = colliders[slot];
        if (e.polling) return;
        Unwatch(slot);
        e.polling = true;
        e.stillSyncs = 0;
        joining.push_back(slot);
    }
    // The collider's attachment to a body is worked out again at the next sync.
    void Reattach(int slot) {
        colliders[slot].resolve = true;
        Poll(slot);
    }
    // Watches the chain of a collider that stands still; it is no longer polled.
    void Watch(int slot) {
        ColliderEntry& e = colliders[slot];
        e.polling = false;
        for (const auto& l : e.chain) {
            auto& list = watched[l.transform];
            if (list.empty()) {
                assert(!l.transform->observer() || l.transform->observer() == this);
                l.transform->SetObserver(this);
            }
            list.push_back({slot, e.seq});
        }
    }
    void Unwatch(int slot) {
        const ColliderEntry& e = colliders[slot];
        if (e.polling) return;
        for (const auto& l : e.chain) {
            auto it = watched.find(l.transform);
            if (it == watched.end()) continue;
            std::erase_if(it->second, [&](const Watcher& w) { return w.slot == slot && w.seq == e.seq; });
            if (it->second.empty()) {
                l.transform->SetObserver(nullptr);
                watched.erase(it);
            }
        }
    }
    // Every collider watching `t` is polled again from the next sync on; `t` is no longer watched.
    void Wake(Transform& t, bool gone) {
        auto it = watched.find(&t);
        if (it == watched.end()) return;
        std::vector<Watcher> list = std::move(it->second);
        watched.erase(it);
        if (!gone) t.SetObserver(nullptr);
        for (const Watcher& w : list) {
            ColliderEntry& e = colliders[w.slot];
            if (e.collider && e.seq == w.seq) Poll(w.slot);
        }
    }
    void TransformWritten(Transform& t) override { Wake(t, false); }
    void TransformGone(Transform& t) override { Wake(t, true); }
    void TakeJoining() {
        if (joining.empty()) return;
        polled.insert(polled.end(), joining.begin(), joining.end());
        joining.clear();
        std::sort(polled.begin(), polled.end());
        polled.erase(std::unique(polled.begin(), polled.end()), polled.end());
    }

    void Sync(Vector3 gravity, bool forStep) {
        // Attachments, then shapes (a rebuilt shape may dirty its body), then bodies, then poses.
        TakeJoining();
        for (int i : polled)
            if (colliders[i].collider && colliders[i].resolve) Resolve(i);
        size_t kept = 0;
        for (int i : polled) {
            ColliderEntry& e = colliders[i];
            if (!e.collider || !e.polling) continue;  // a freed slot
            if (!e.shapeDirty && Unmoved(e)) {
                if (e.body < 0 && ++e.stillSyncs >= kStillSyncs)
                    Watch(i);
                else
                    polled[kept++] = i;
                continue;
            }
            e.stillSyncs = 0;
            polled[kept++] = i;
            if (e.body >= 0 && !e.movedInBody)
                e.movedInBody = e.shapeDirty || !UnmovedBelow(e, bodies[e.body].body->transform());
            ShapeFrame frame = FrameOf(*e.collider->transform(), e.offset);
            if (e.shapeDirty || frame.scale != e.scale) {
                RebuildShape(static_cast<int>(i), frame.scale);
                frame = FrameOf(*e.collider->transform(), e.offset);  // the new shape may sit elsewhere
            }
            if (e.object && !Near(frame.pose, e.pushed)) {
                e.pushed = frame.pose;
                e.object->setWorldTransform(frame.pose);
                world.updateSingleAabb(e.object.get());
            }
            Remember(e);
        }
        polled.resize(kept);
        for (size_t i = 0; i < bodies.size(); ++i)
            if (bodies[i].body && bodies[i].dirty) RebuildBody(static_cast<int>(i));
        retiredShapes.clear();
        for (auto& b : bodies)
            if (b.body) PushBody(b, gravity, forStep);
        // Trees grown by insertion answer queries slowly; a level that was just built is rebalanced. Objects
        // that come and go a few at a time in a built level (pooled shots, wrecks) are left to the tree's
        // own incremental upkeep.
        if (addedSinceSync > std::max(16, world.getNumCollisionObjects() / 2)) broadphase.optimize();
        addedSinceSync = 0;
        dirty = false;
    }

    // The collider of a Bullet object that a contact or query point touched (`index`: compound child).
    int ColliderAt(const btCollisionObject* o, int index) const {
        int i = o->getUserIndex();
        if (o->getUserIndex2() == kColliderObject) return i;
        const BodyEntry& b = bodies[i];
        for (int c : b.children)
            if (colliders[c].child == index) return c;
        for (int c : b.children)
            if (colliders[c].child >= 0) return c;
        return -1;
    }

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
};

// ---- lifetime ----------------------------------------------------------------------------------

PhysicsWorld* PhysicsWorld::Current() {
    Engine* e = Engine::currentOrNull();
    return e ? e->FindService<PhysicsWorld>() : nullptr;
}

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(&engine), impl_(std::make_unique<Impl>()) {
    engine.AddSystem(this);
}

PhysicsWorld::~PhysicsWorld() { engine_->RemoveSystem(this); }

// ---- registration ------------------------------------------------------------------------------

Rigidbody* PhysicsWorld::FindBody(const Collider& c) {
    for (const Transform* t = c.transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>(); rb && rb->slot_ >= 0) return rb;
    return nullptr;
}

void PhysicsWorld::Register(Collider& c) {
    Impl& m = *impl_;
    int slot;
    if (!m.freeColliders.empty()) {
        slot = m.freeColliders.back();
        m.freeColliders.pop_back();
    } else {
        slot = static_cast<int>(m.colliders.size());
        m.colliders.emplace_back();
    }
    auto& e = m.colliders[slot];
    e = Impl::ColliderEntry{};
    e.collider = &c;
    e.seq = m.nextSeq++;
    c.slot_ = slot;
    m.Poll(slot);
    m.dirty = true;
}

void PhysicsWorld::Unregister(Collider& c) {
    Impl& m = *impl_;
    int slot = c.slot_;
    if (slot < 0) return;
    m.DetachFromBody(slot);
    m.Unwatch(slot);
    auto& e = m.colliders[slot];
    if (e.shape) m.retiredShapes.push_back(std::move(e.shape));
    e = Impl::ColliderEntry{};
    m.freeColliders.push_back(slot);
    std::erase_if(m.touching, [&](auto& p) { return p.first == slot || p.second == slot; });
    c.slot_ = -1;
    m.dirty = true;
}

void PhysicsWorld::Register(Rigidbody& b) {
    Impl& m = *impl_;
    int slot;
    if (!m.freeBodies.empty()) {
        slot = m.freeBodies.back();
        m.freeBodies.pop_back();
    } else {
        slot = static_cast<int>(m.bodies.size());
        m.bodies.emplace_back();
    }
    auto& e = m.bodies[slot];
    e = Impl::BodyEntry{};
    e.body = &b;
    e.seq = m.nextSeq++;
    b.slot_ = slot;
    // Colliders below may now move with this body.
    for (Collider* c : b.gameObject()->GetComponentsInChildren<Collider>())
        if (c->slot_ >= 0) m.Reattach(c->slot_);
    m.dirty = true;
}

void PhysicsWorld::Unregister(Rigidbody& b) {
    Impl& m = *impl_;
    int slot = b.slot_;
    if (slot < 0) return;
    auto& e = m.bodies[slot];
    for (int c : e.children) {
        m.colliders[c].body = -1;
        m.colliders[c].child = -1;
        m.Reattach(c);
    }
    for (size_t i = 0; i < m.colliders.size(); ++i) {
        auto& c = m.colliders[i];
        if (c.collider && c.body == slot) {
            m.RemoveObject(c);
            c.body = -1;
            m.Reattach(static_cast<int>(i));
        }
    }
    if (e.rb) m.world.removeRigidBody(e.rb.get());
    e = Impl::BodyEntry{};
    m.freeBodies.push_back(slot);
    b.slot_ = -1;
    m.dirty = true;
}

void PhysicsWorld::MarkDirty(Collider& c) {
    auto& e = impl_->colliders[c.slot_];
    e.shapeDirty = true;
    impl_->Reattach(c.slot_);
    impl_->dirty = true;
}

void PhysicsWorld::MarkDirty(Rigidbody& b) {
    impl_->bodies[b.slot_].dirty = true;
    impl_->dirty = true;
}

int PhysicsWorld::colliderCount() const {
    return static_cast<int>(impl_->colliders.size() - impl_->freeColliders.size());
}

int PhysicsWorld::bodyCount() const {
    return static_cast<int>(impl_->bodies.size() - impl_->freeBodies.size());
}

void PhysicsWorld::SetGravity(Vector3 value) { gravity_ = value; }

// ---- stepping ----------------------------------------------------------------------------------

void PhysicsWorld::SyncTransforms() {
    impl_->Sync(gravity_, false);
    impl_->syncedFrame = engine_->frameCount();
    impl_->syncedStep = engine_->fixedStepCount();
}

void PhysicsWorld::PhysicsStep(float dt) {
    beforeStep.Invoke(dt);
    Impl& m = *impl_;
    m.Sync(gravity_, true);
    m.world.stepSimulation(dt, 0);
    for (auto& b : m.bodies)
        if (b.body && b.rb) m.ReadBack(b);
    m.syncedFrame = engine_->frameCount();
    m.syncedStep = engine_->fixedStepCount();

    // Trigger contacts touching after this step; the new ones are reported.
    std::vector<std::pair<int, int>> now;
    const int manifolds = m.dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* pm = m.dispatcher.getManifoldByIndexInternal(i);
        for (int p = 0; p < pm->getNumContacts(); ++p) {
            const btManifoldPoint& pt = pm->getContactPoint(p);
            if (pt.getDistance() > 0) continue;
            int a = m.ColliderAt(pm->getBody0(), pt.m_index0);
            int b = m.ColliderAt(pm->getBody1(), pt.m_index1);
            if (a < 0 || b < 0 || a == b) continue;
            if (!m.colliders[a].collider->isTrigger() && !m.colliders[b].collider->isTrigger()) continue;
            now.emplace_back(std::min(a, b), std::max(a, b));
        }
    }
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    std::vector<std::pair<int, int>> began;
    std::set_difference(now.begin(), now.end(), m.touching.begin(), m.touching.end(),
                        std::back_inserter(began));
    m.touching = std::move(now);
    if (began.empty()) return;

    struct Contact {
        uint64_t seqA, seqB;
        Ref<Collider> a, b;
    };
    std::vector<Contact> contacts;
    for (auto [a, b] : began) {
        auto& ea = m.colliders[a];
        auto& eb = m.colliders[b];
        if (ea.seq > eb.seq) std::swap(a, b);
        contacts.push_back(
            {m.colliders[a].seq, m.colliders[b].seq, m.colliders[a].collider, m.colliders[b].collider});
    }
    std::sort(contacts.begin(), contacts.end(), [](const Contact& x, const Contact& y) {
        return std::tie(x.seqA, x.seqB) < std::tie(y.seqA, y.seqB);
    });
    // A contact is reported to both sides once its turn comes while both colliders are still in the world;
    // one that left in an earlier callback (a rocket back in its pool) takes part in no later contact.
    auto registered = [](const Ref<Collider>& c) { return c && c->slot_ >= 0; };
    auto deliver = [&](Collider& self, Collider& other) {
        std::vector<GameObject*> targets{self.gameObject()};
        if (Rigidbody* rb = FindBody(self); rb && rb->gameObject() != self.gameObject())
            targets.push_back(rb->gameObject());
        for (GameObject* go : targets)
            for (Component* comp : go->GetComponents<Component>())
                if (comp->isActiveAndEnabled()) comp->OnTriggerEnter(other);
    };
    for (auto& c : contacts) {
        if (!registered(c.a) || !registered(c.b)) continue;
        Collider& a = *c.a;
        Collider& b = *c.b;
        deliver(a, b);
        deliver(b, a);
    }
}

// ---- queries -----------------------------------------------------------------------------------

namespace {
struct SingleRay : btCollisionWorld::RayResultCallback {
    btVector3 normal;
    bool normalInWorld = true;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = r.m_hitNormalLocal;
        normalInWorld = normalInWorldSpace;
        return r.m_hitFraction;
    }
};

// The nearest hit of one ray so far, over the broadphase objects it is shown.
struct RayQuery {
    const PhysicsWorld::Impl* impl = nullptr;
    btVector3 from, to;
    uint32_t mask = 0;
    QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore;
    int best = -1;
    btScalar bestFraction = 1;
    btVector3 bestNormal;

    // Tests each eligible collider of the object itself, so that layers, triggers and the start-inside
    // rule hold per collider even for the several colliders of one body.
    void Test(const btBroadphaseProxy* proxy) {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
        impl->ForEachCollider(
            o, mask, triggers,
            [&](int slot, const btCollisionShape& shape, const btTransform& pose,
                const btCollisionObject* obj) {
                if (Inside(shape, pose, from)) return;
                if (shape.getShapeType() == BOX_SHAPE_PROXYTYPE) {
                    // Bullet's slab test in the box's frame: exact and far cheaper than a cast.
                    btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
                    btScalar param = bestFraction;
                    btVector3 n;
                    if (btRayAabb(pose.invXform(from), pose.invXform(to), -h, h, param, n) &&
                        param < bestFraction) {
                        best = slot;
                        bestFraction = param;
                        bestNormal = pose.getBasis() * n;
                    }
                    return;
                }
                SingleRay r;
                r.m_closestHitFraction = bestFraction;
                btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(obj), &shape, pose,
                                                r);
                if (r.m_collisionObject && r.m_closestHitFraction < bestFraction) {
                    best = slot;
                    bestFraction = r.m_closestHitFraction;
                    bestNormal = r.normalInWorld ? r.normal : pose.getBasis() * r.normal;
                }
            });
    }
};

struct PairContact : btCollisionWorld::ContactResultCallback {
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (cp.getDistance() <= 0) touching = true;
        return 0;
    }
};

struct AabbCollect : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*> objects;
    bool process(const btBroadphaseProxy* proxy) override {
        objects.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
};
}  // namespace

namespace {
// Walks a broadphase tree along a ray from `from` in the unit direction whose inverse is `invDir`, nearest
// boxes first, and skips every box that begins beyond `best`, the distance of the nearest hit so far (the
// ray's length while there is none): `visit(proxy)` tests a leaf's object and returns the new nearest
// distance. Bullet's own walk visits every box the whole ray crosses.
template <class Visit>
void WalkRay(const btDbvtNode* root, const btVector3& from, const btVector3& invDir, btScalar& best,
             std::vector<std::pair<const btDbvtNode*, btScalar>>& stack, Visit&& visit) {
    if (!root) return;
    const unsigned signs[3] = {invDir[0] < 0, invDir[1] < 0, invDir[2] < 0};
    auto entry = [&](const btDbvtNode* node, btScalar& t) {
        const btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
        return btRayAabb2(from, invDir, signs, bounds, t, 0, best);
    };
    btScalar t = 0;
    if (!entry(root, t)) return;
    stack.clear();
    stack.push_back({root, t});
    while (!stack.empty()) {
        auto [node, enter] = stack.back();
        stack.pop_back();
        if (enter > best) continue;
        if (node->isleaf()) {
            best = visit(static_cast<btBroadphaseProxy*>(node->data));
            continue;
        }
        btScalar t0 = 0, t1 = 0;
        const bool hit0 = entry(node->childs[0], t0), hit1 = entry(node->childs[1], t1);
        // The nearer child goes on top, to be walked first.
        if (hit0 && hit1 && t0 < t1) {
            stack.push_back({node->childs[1], t1});
            stack.push_back({node->childs[0], t0});
        } else {
            if (hit0) stack.push_back({node->childs[0], t0});
            if (hit1) stack.push_back({node->childs[1], t1});
        }
    }
}

void SyncForQuery(PhysicsWorld& w, const Engine& e, bool dirty, int64_t frame, int64_t step) {
    if (dirty || frame != e.frameCount() || step != e.fixedStepCount()) w.SyncTransforms();
}
}  // namespace

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance,
                           uint32_t layerMask, QueryTriggerInteraction triggers) {
    Vector3 dir = direction.normalized();
    if (dir == Vector3::zero() || !(maxDistance > 0)) return false;
    SyncForQuery(*this, *engine_, impl_->dirty, impl_->syncedFrame, impl_->syncedStep);
    float length = std::min(maxDistance, kLongestRay);
    RayQuery q;
    q.impl = impl_.get();
    q.from = ToBt(origin);
    q.to = ToBt(origin + dir * length);
    q.mask = layerMask;
    q.triggers = triggers;
    const btVector3 d = ToBt(dir);
    const btVector3 invDir(d[0] == 0 ? BT_LARGE_FLOAT : 1 / d[0], d[1] == 0 ? BT_LARGE_FLOAT : 1 / d[1],
                           d[2] == 0 ? BT_LARGE_FLOAT : 1 / d[2]);
    auto visit = [&](btBroadphaseProxy* proxy) {
        q.Test(proxy);
        return q.best >= 0 ? q.bestFraction * length : static_cast<btScalar>(length);
    };
    btScalar best = length;
    for (const btDbvt& set : impl_->broadphase.m_sets)
        WalkRay(set.m_root, q.from, invDir, best, impl_->rayStack, visit);
    if (q.best < 0) return false;
    if (hit) {
        float distance = static_cast<float>(q.bestFraction) * length;
        Collider* c = impl_->colliders[q.best].collider;
        hit->point = origin + dir * distance;
        hit->normal = FromBt(q.bestNormal).normalized();
        if (Vector3::Dot(hit->normal, dir) > 0) hit->normal = -hit->normal;
        hit->distance = distance;
        hit->collider = c;
        int body = impl_->colliders[q.best].body;  // attachments are current after the sync above
        hit->rigidbody = body >= 0 ? impl_->bodies[body].body : nullptr;
    }
    return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 center, float radius, uint32_t layerMask,
                                                   QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    if (!(radius >= 0)) return out;
    SyncForQuery(*this, *engine_, impl_->dirty, impl_->syncedFrame, impl_->syncedStep);
    const btVector3 c = ToBt(center);
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe, part;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), c));
    // Boxes and spheres, most of a level, are tested directly; other shapes by Bullet's closest points.
    auto touches = [&](const btCollisionShape& shape, const btTransform& pose) {
        if (shape.getShapeType() == BOX_SHAPE_PROXYTYPE) {
            btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            btVector3 p = pose.invXform(c);
            btVector3 nearest(std::clamp(p.x(), -h.x(), h.x()), std::clamp(p.y(), -h.y(), h.y()),
                              std::clamp(p.z(), -h.z(), h.z()));
            return (p - nearest).length2() <= radius * radius;
        }
        if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
            btScalar reach = static_cast<const btSphereShape&>(shape).getRadius() + radius;
            return (pose.getOrigin() - c).length2() <= reach * reach;
        }
        part.setCollisionShape(const_cast<btCollisionShape*>(&shape));
        part.setWorldTransform(pose);
        PairContact contact;
        impl_->world.contactPairTest(&probe, &part, contact);
        return contact.touching;
    };
    AabbCollect candidates;
    btVector3 r(radius, radius, radius);
    impl_->broadphase.aabbTest(c - r, c + r, candidates);
    std::vector<int> found;
    for (const btCollisionObject* o : candidates.objects) {
        impl_->ForEachCollider(
            o, layerMask, triggers,
            [&](int slot, const btCollisionShape& shape, const btTransform& pose, const btCollisionObject*) {
                if (touches(shape, pose)) found.push_back(slot);
            });
    }
    std::sort(found.begin(), found.end(),
              [&](int a, int b) { return impl_->colliders[a].seq < impl_->colliders[b].seq; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (int slot : found) out.push_back(impl_->colliders[slot].collider);
    return out;
}
