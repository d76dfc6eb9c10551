/*
 * Runs one engine's physics: components register and mark changes, a sync carries them to Bullet,
 * and steps and queries work on the synced state. Changes mostly just set flags, so many of them
 * cost one sync. A step always syncs, while a query syncs only if something is dirty or the frame
 * or fixed step has moved on.
 */
#include "PhysicsWorld.h"

#include "BodyCompounds.h"
#include "BodyStepping.h"
#include "BulletWorld.h"
#include "ColliderSync.h"
#include "OverlapQueries.h"
#include "PhysicsTables.h"
#include "RayQueries.h"
#include "TriggerContacts.h"

#include <algorithm>

namespace {
// Rays longer than this are cut to it; battlefields are a few hundred units across.
constexpr float kLongestRay = 100000.0f;
}  // namespace

struct PhysicsWorld::Impl {
    // Members are built in this order and destroyed in reverse; the later ones keep references to
    // the earlier ones, so tables must stay first and bullet second.
    PhysicsTables tables;
    BulletWorld bullet{tables};
    BodyCompounds compounds{tables, bullet};
    ColliderSync colliders{tables, bullet, compounds};
    BodyStepping bodies{bullet, compounds};
    TriggerContacts triggers{tables};
    RayQueries rays{tables, bullet};
    bool dirty = true;
    int64_t syncedFrame = -1, syncedStep = -1;

    // The order of the passes matters. The tree is rebalanced on a large batch only: with 100
    // objects the added count must exceed 50, with 20 it must exceed 16.
    void Sync(Vector3 gravity, bool forStep) {
        // Attachments, then shapes (a rebuilt shape may dirty its body), then bodies, then poses.
        colliders.Sync();
        for (size_t i = 0; i < tables.bodies.size(); ++i)
            if (tables.bodies[i].body && tables.bodies[i].dirty) compounds.RebuildBody(static_cast<int>(i));
        // Only after the rebuilds: a Bullet compound holds its child shapes by raw pointer and may
        // refer to a retired one until then.
        compounds.ClearRetired();
        for (BodyEntry& b : tables.bodies)
            if (b.body) bodies.Push(b, gravity, forStep);
        // Trees grown by insertion answer queries slowly; a level that was just built is rebalanced. Objects
        // that come and go a few at a time in a built level (pooled shots, wrecks) are left to the tree's
        // own incremental upkeep.
        if (compounds.TakeAdded() > std::max(16, bullet.world.getNumCollisionObjects() / 2))
            bullet.broadphase.optimize();
        dirty = false;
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

// Runs before the members are destroyed, so the engine drops its pointer while impl_ still exists.
PhysicsWorld::~PhysicsWorld() { engine_->RemoveSystem(this); }

// ---- registration ------------------------------------------------------------------------------

void PhysicsWorld::Register(Collider& c) {
    impl_->colliders.Poll(impl_->tables.Add(c));
    impl_->dirty = true;
}

void PhysicsWorld::Unregister(Collider& c) {
    Impl& m = *impl_;
    int slot = c.slot_;
    if (slot < 0) return;
    // Detaching and unwatching read the entry, so they come before Free, which clears it and sets
    // the component's slot to -1.
    m.compounds.DetachFromBody(slot);
    m.colliders.Unwatch(slot);
    ColliderEntry& e = m.tables.colliders[slot];
    if (e.shape) m.compounds.Retire(std::move(e.shape));
    m.tables.Free(c);
    // The slot will be reused, and the next collider in it must not inherit these contacts.
    m.triggers.Forget(slot);
    m.dirty = true;
}

void PhysicsWorld::Register(Rigidbody& b) {
    Impl& m = *impl_;
    m.tables.Add(b);
    // Colliders below may now move with this body.
    for (Collider* c : b.gameObject()->GetComponentsInChildren<Collider>())
        if (c->slot_ >= 0) m.colliders.Reattach(c->slot_);
    m.dirty = true;
}

void PhysicsWorld::Unregister(Rigidbody& b) {
    Impl& m = *impl_;
    int slot = b.slot_;
    if (slot < 0) return;
    BodyEntry& e = m.tables.bodies[slot];
    // Solid colliders are children of the compound. Triggers that move with the body have Bullet
    // objects of their own and are found by the scan of the whole table below.
    for (int c : e.children) {
        m.tables.colliders[c].body = -1;
        m.tables.colliders[c].child = -1;
        m.colliders.Reattach(c);
    }
    for (size_t i = 0; i < m.tables.colliders.size(); ++i) {
        ColliderEntry& c = m.tables.colliders[i];
        if (c.collider && c.body == slot) {
            m.compounds.RemoveObject(c);
            c.body = -1;
            m.colliders.Reattach(static_cast<int>(i));
        }
    }
    // Bullet's world keeps a raw pointer, so the body leaves it before Free destroys rb.
    if (e.rb) m.bullet.world.removeRigidBody(e.rb.get());
    m.tables.Free(b);
    m.dirty = true;
}

void PhysicsWorld::MarkDirty(Collider& c) {
    impl_->tables.colliders[c.slot_].shapeDirty = true;
    impl_->colliders.Reattach(c.slot_);
    impl_->dirty = true;
}

// Callers check that slot_ is not negative, since it indexes the table unchecked.
void PhysicsWorld::MarkDirty(Rigidbody& b) {
    impl_->tables.bodies[b.slot_].dirty = true;
    impl_->dirty = true;
}

int PhysicsWorld::colliderCount() const { return impl_->tables.colliderCount(); }

int PhysicsWorld::bodyCount() const { return impl_->tables.bodyCount(); }

// Needs no dirty flag: each sync passes gravity on to the bodies.
void PhysicsWorld::SetGravity(Vector3 value) { gravity_ = value; }

// ---- stepping ----------------------------------------------------------------------------------

void PhysicsWorld::SyncTransforms() {
    impl_->Sync(gravity_, false);
    impl_->syncedFrame = engine_->frameCount();
    impl_->syncedStep = engine_->fixedStepCount();
}

void PhysicsWorld::PhysicsStep(float dt) {
    // Comes before the sync so that transforms moved by listeners count in this step.
    beforeStep.Invoke(dt);
    Impl& m = *impl_;
    m.Sync(gravity_, true);
    // With a substep limit of 0 Bullet advances by dt itself, with no fixed substeps and no
    // remainder carried over.
    m.bullet.world.stepSimulation(dt, 0);
    for (BodyEntry& b : m.tables.bodies)
        if (b.body && b.rb) m.bodies.ReadBack(b);
    m.syncedFrame = engine_->frameCount();
    m.syncedStep = engine_->fixedStepCount();
    // Reported last, when body poses are back in their transforms and the sync stamps are set, so
    // callbacks see the result of this step.
    m.triggers.Report(m.bullet.dispatcher);
}

// ---- queries -----------------------------------------------------------------------------------

void PhysicsWorld::SyncForQuery() {
    // Moving a transform does not set dirty: after a sync, later queries in the same frame and
    // step miss the move until SyncTransforms is called.
    if (impl_->dirty || impl_->syncedFrame != engine_->frameCount() ||
        impl_->syncedStep != engine_->fixedStepCount())
        SyncTransforms();
}

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance,
                           uint32_t layerMask, QueryTriggerInteraction triggers) {
    Vector3 dir = direction.normalized();
    // Written as a negation so that NaN is refused too; hit stays untouched.
    if (dir == Vector3::zero() || !(maxDistance > 0)) return false;
    SyncForQuery();
    // An infinite distance becomes 100000, which keeps the ray's end finite. As dir has unit
    // length, a hit at fraction 0.25 of a 40 unit ray lies 10 units away.
    return impl_->rays.Raycast(origin, dir, std::min(maxDistance, kLongestRay), hit, layerMask, triggers);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(Vector3 center, float radius, uint32_t layerMask,
                                                   QueryTriggerInteraction triggers) {
    // A radius of 0 is allowed; negative and NaN find nothing.
    if (!(radius >= 0)) return {};
    SyncForQuery();
    return ::OverlapSphere(impl_->tables, impl_->bullet, center, radius, layerMask, triggers);
}
