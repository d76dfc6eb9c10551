#include "BulletWorld.h"

#include <algorithm>

BulletWorld::BulletWorld(const PhysicsTables& tables) : tables_(tables) {
    world.bodies = &tables.bodies;
    world.getPairCache()->setOverlapFilterCallback(&filter_);
    // Collider objects sleep and have their bounds updated by the sync when they move; bodies stay awake.
    world.setForceUpdateAllAabbs(false);
    // Bodies are moved before every query as well as before every step; new pairs are looked for once per
    // step rather than at each move.
    broadphase.m_deferedcollide = true;
    world.setGravity(btVector3(0, 0, 0));
}

BulletWorld::~BulletWorld() {
    for (const BodyEntry& b : tables_.bodies)
        if (b.rb) world.removeRigidBody(b.rb.get());
    for (const ColliderEntry& c : tables_.colliders)
        if (c.object) world.removeCollisionObject(c.object.get());
}

bool BulletWorld::ShouldPair(const btCollisionObject* a, const btCollisionObject* b) const {
    int oa = tables_.OwnerOf(a), ob = tables_.OwnerOf(b);
    if (oa >= 0 && oa == ob) return false;
    if (oa < 0 && ob < 0) return false;
    auto active = [&](const btCollisionObject* o) {
        int i = o->getUserIndex();
        if (o->getUserIndex2() == kBodyObject) return !tables_.bodies[i].body->isKinematic();
        return tables_.colliders[i].collider->isTrigger();
    };
    auto solidless = [&](const btCollisionObject* o) {
        return o->getUserIndex2() == kBodyObject && tables_.bodies[o->getUserIndex()].children.empty();
    };
    if (solidless(a) || solidless(b)) return false;
    // Something must be dynamic or a trigger for a contact to matter.
    return active(a) || active(b);
}

void BulletWorld::World::updateAabbs() {
    awake.clear();
    for (const BodyEntry& b : *bodies)
        if (b.rb && b.rb->isActive()) awake.push_back(b.rb.get());
    std::sort(awake.begin(), awake.end(), [](const btRigidBody* a, const btRigidBody* b) {
        return a->getWorldArrayIndex() < b->getWorldArrayIndex();
    });
    for (btRigidBody* body : awake) updateSingleAabb(body);
}
