/*
 * Turns Bullet's contact points into OnTriggerEnter calls after a step. The touching slot pairs
 * that involve a trigger are collected, the pairs kept from the previous report are subtracted,
 * and both sides of each remaining pair are told. The stored list is replaced before the first
 * callback, so a Forget during the callbacks edits the current pairs.
 */
#include "TriggerContacts.h"

#include <algorithm>
#include <iterator>
#include <tuple>

void TriggerContacts::Report(btCollisionDispatcher& dispatcher) {
    std::vector<std::pair<int, int>> now;
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* pm = dispatcher.getManifoldByIndexInternal(i);
        for (int p = 0; p < pm->getNumContacts(); ++p) {
            const btManifoldPoint& pt = pm->getContactPoint(p);
            // A manifold can hold points that are near but still apart; only a distance of zero or
            // less counts as touching.
            if (pt.getDistance() > 0) continue;
            int a = tables_.ColliderAt(pm->getBody0(), pt.m_index0);
            int b = tables_.ColliderAt(pm->getBody1(), pt.m_index1);
            if (a < 0 || b < 0 || a == b) continue;
            if (!tables_.colliders[a].collider->isTrigger() && !tables_.colliders[b].collider->isTrigger())
                continue;
            // Smaller slot first, so (7, 3) and (3, 7) both become (3, 7) and several points of
            // one pair collapse in unique below.
            now.emplace_back(std::min(a, b), std::max(a, b));
        }
    }
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    std::vector<std::pair<int, int>> began;
    // Needs both ranges sorted. touching_ is a former `now`, and Forget erases without reordering.
    std::set_difference(now.begin(), now.end(), touching_.begin(), touching_.end(),
                        std::back_inserter(began));
    touching_ = std::move(now);
    if (began.empty()) return;

    struct Contact {
        uint64_t seqA, seqB;
        Ref<Collider> a, b;
    };
    // References and sequence numbers are copied out here, so the delivery loop does not index the
    // collider table while callbacks change the world.
    std::vector<Contact> contacts;
    for (auto [a, b] : began) {
        // Slots served the comparison; delivery goes by seq. Slots 2 (seq 9) and 5 (seq 4) make
        // slot 5 side a.
        if (tables_.colliders[a].seq > tables_.colliders[b].seq) std::swap(a, b);
        const ColliderEntry& ea = tables_.colliders[a];
        const ColliderEntry& eb = tables_.colliders[b];
        contacts.push_back({ea.seq, eb.seq, ea.collider, eb.collider});
    }
    std::sort(contacts.begin(), contacts.end(), [](const Contact& x, const Contact& y) {
        return std::tie(x.seqA, x.seqB) < std::tie(y.seqA, y.seqB);
    });
    // A contact is reported to both sides once its turn comes while both colliders are still in the world;
    // one that left in an earlier callback (a shot back in its pool) takes part in no later contact.
    auto registered = [](const Ref<Collider>& c) { return c && PhysicsTables::SlotOf(*c) >= 0; };
    auto deliver = [&](Collider& self, Collider& other) {
        // The body's object is added only when it differs, or its components would hear of one
        // contact twice.
        std::vector<GameObject*> targets{self.gameObject()};
        if (Rigidbody* rb = PhysicsTables::FindBody(self); rb && rb->gameObject() != self.gameObject())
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
