#pragma once
// Trigger contacts between steps: which collider pairs with a trigger among them touch, and
// OnTriggerEnter for the pairs that began to. Internal to platform/physics.
#include "BulletWorld.h"
#include "PhysicsTables.h"

#include <utility>
#include <vector>

class TriggerContacts {
public:
    explicit TriggerContacts(const PhysicsTables& tables) : tables_(tables) {}

    // After a step: the contacts touching now replace those before; every live component of both
    // objects of each new one (and of the objects of their bodies, when those differ) hears of it.
    void Report(btCollisionDispatcher& dispatcher);
    // A collider that leaves the world takes part in no contact.
    void Forget(int slot) {
        std::erase_if(touching_, [&](auto& p) { return p.first == slot || p.second == slot; });
    }

private:
    const PhysicsTables& tables_;
    std::vector<std::pair<int, int>> touching_;  // collider slot pairs, sorted
};
