/*
 * Ties components to table entries by slot, and finds the body or collider behind a component or
 * Bullet object. Adding resets an entry and stores its slot in the component; freeing clears both
 * and queues the slot for reuse. A reused slot gets a new seq.
 */
#include "PhysicsTables.h"

namespace {
template <class Entry>
int Take(std::vector<Entry>& table, std::vector<int>& free) {
    if (free.empty()) {
        table.emplace_back();
        return static_cast<int>(table.size()) - 1;
    }
    int slot = free.back();
    free.pop_back();
    return slot;
}
}  // namespace

int PhysicsTables::Add(Collider& c) {
    int slot = Take(colliders, freeColliders_);
    ColliderEntry& e = colliders[slot];
    e = ColliderEntry{};
    e.collider = &c;
    e.seq = nextSeq_++;
    c.slot_ = slot;
    return slot;
}

int PhysicsTables::Add(Rigidbody& b) {
    int slot = Take(bodies, freeBodies_);
    BodyEntry& e = bodies[slot];
    e = BodyEntry{};
    e.body = &b;
    e.seq = nextSeq_++;
    b.slot_ = slot;
    return slot;
}

void PhysicsTables::Free(Collider& c) {
    // This destroys the entry's Bullet object, so the Bullet world must have let go of it first.
    colliders[c.slot_] = ColliderEntry{};
    freeColliders_.push_back(c.slot_);
    c.slot_ = -1;
}

void PhysicsTables::Free(Rigidbody& b) {
    bodies[b.slot_] = BodyEntry{};
    freeBodies_.push_back(b.slot_);
    b.slot_ = -1;
}

Rigidbody* PhysicsTables::FindBody(const Collider& c) {
    // A disabled body has slot -1 and is passed over for one further up.
    for (const Transform* t = c.transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>(); rb && rb->slot_ >= 0) return rb;
    return nullptr;
}

int PhysicsTables::ColliderAt(const btCollisionObject* o, int index) const {
    int i = o->getUserIndex();
    if (o->getUserIndex2() == kColliderObject) return i;
    const BodyEntry& b = bodies[i];
    for (int c : b.children)
        if (colliders[c].child == index) return c;
    // No child has this index, so the first collider in the compound stands in.
    for (int c : b.children)
        if (colliders[c].child >= 0) return c;
    return -1;
}
