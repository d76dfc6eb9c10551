#pragma once
// Brings colliders' Bullet poses and shapes up to date with their transforms, looking only at those
// that may have moved. A collider's transform and its parents tell by their version stamps whether
// anything was written since its last sync ("polled" colliders are asked at every sync); a collider
// without a body that stood still for a while is no longer asked: it observes the transforms of its
// chain instead, and a write to one of them brings it back. Internal to platform/physics.
#include "BodyCompounds.h"
#include "BulletWorld.h"
#include "PhysicsTables.h"
#include "platform/core/Transform.h"

#include <unordered_map>
#include <vector>

class ColliderSync final : TransformObserver {
public:
    ColliderSync(PhysicsTables& tables, BulletWorld& bullet, BodyCompounds& compounds)
        : tables_(tables), bullet_(bullet), compounds_(compounds) {}
    // Stops observing every transform.
    ~ColliderSync();
    ColliderSync(const ColliderSync&) = delete;
    ColliderSync& operator=(const ColliderSync&) = delete;

    // The collider is looked at from the next sync on.
    void Poll(int slot);
    // The collider's attachment to a body is worked out again at the next sync.
    void Reattach(int slot) {
        tables_.colliders[slot].resolve = true;
        Poll(slot);
    }
    // Before a collider leaves: its transforms are no longer observed for it.
    void Unwatch(int slot);

    // Attachments, then shapes and poses of the colliders that may have moved. A rebuilt shape or a
    // collider that moved within its body marks what the body must do.
    void Sync();

private:
    // Syncs in a row a collider without a body must find unmoved before its transforms are watched instead.
    static constexpr int kStillSyncs = 8;

    void Watch(int slot);
    // Every collider watching `t` is polled again from the next sync on; `t` is no longer watched.
    void Wake(Transform& t, bool gone);
    void TransformWritten(Transform& t) override { Wake(t, false); }
    void TransformGone(Transform& t) override { Wake(t, true); }
    void TakeJoining();

    PhysicsTables& tables_;
    BulletWorld& bullet_;
    BodyCompounds& compounds_;
    // Colliders polled at each sync, in slot order, and those joining them at the next.
    std::vector<int> polled_, joining_;
    struct Watcher {
        int slot;
        uint64_t seq;
    };
    std::unordered_map<Transform*, std::vector<Watcher>> watched_;
};
