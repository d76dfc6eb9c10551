/*
 * Carries transform changes over to Bullet, with each collider either polled at every Sync or
 * watching its transform chain. Watch moves a resting collider to the second state, and a write to
 * the chain brings it back through Wake and Poll. Newly polled slots wait in `joining_` until the
 * next Sync starts, so `polled_` does not grow while it is being walked.
 */
#include "ColliderSync.h"

#include <algorithm>
#include <cassert>

ColliderSync::~ColliderSync() {
    for (auto& [t, _] : watched_) t->SetObserver(nullptr);
}

void ColliderSync::Poll(int slot) {
    ColliderEntry& e = tables_.colliders[slot];
    if (e.polling) return;
    // Must come before the flag is set: Unwatch returns at once for a polling collider and would
    // leave its watchers behind.
    Unwatch(slot);
    e.polling = true;
    e.stillSyncs = 0;
    joining_.push_back(slot);
}

void ColliderSync::Watch(int slot) {
    ColliderEntry& e = tables_.colliders[slot];
    e.polling = false;
    for (Transform* t = e.collider->transform(); t; t = t->parent()) {
        e.watching.push_back(t);
        auto& list = watched_[t];
        // A transform has one observer, shared by all colliders in its list, so only the first
        // entry sets it.
        if (list.empty()) {
            assert(!t->observer() || t->observer() == this);
            t->SetObserver(this);
        }
        list.push_back({slot, e.seq});
    }
}

void ColliderSync::Unwatch(int slot) {
    ColliderEntry& e = tables_.colliders[slot];
    if (e.polling) return;
    for (Transform* t : e.watching) {
        auto it = watched_.find(t);
        if (it == watched_.end()) continue;
        std::erase_if(it->second, [&](const Watcher& w) { return w.slot == slot && w.seq == e.seq; });
        if (it->second.empty()) {
            t->SetObserver(nullptr);
            watched_.erase(it);
        }
    }
    e.watching.clear();
}

void ColliderSync::Wake(Transform& t, bool gone) {
    auto it = watched_.find(&t);
    if (it == watched_.end()) return;
    // The list is taken out before polling, because Poll calls Unwatch, which edits the lists in
    // `watched_`.
    std::vector<Watcher> list = std::move(it->second);
    watched_.erase(it);
    if (!gone) t.SetObserver(nullptr);
    for (const Watcher& w : list) {
        ColliderEntry& e = tables_.colliders[w.slot];
        // A different `seq` means the slot now belongs to another collider.
        if (e.collider && e.seq == w.seq) Poll(w.slot);
    }
}

void ColliderSync::TakeJoining() {
    if (joining_.empty()) return;
    polled_.insert(polled_.end(), joining_.begin(), joining_.end());
    joining_.clear();
    std::sort(polled_.begin(), polled_.end());
    polled_.erase(std::unique(polled_.begin(), polled_.end()), polled_.end());
}

void ColliderSync::Sync() {
    TakeJoining();
    // Attachments come first, as the loop below relies on `e.body`.
    for (int i : polled_)
        if (tables_.colliders[i].collider && tables_.colliders[i].resolve) compounds_.Resolve(i);
    size_t kept = 0;
    for (int i : polled_) {
        ColliderEntry& e = tables_.colliders[i];
        if (!e.collider || !e.polling) continue;  // a freed slot
        const Transform& leaf = *e.collider->transform();
        if (!e.shapeDirty && leaf.UnwrittenSince(e.synced)) {
            // Only colliders without a body retire to watching, at the eighth unmoved sync in a
            // row.
            if (e.body < 0 && ++e.stillSyncs >= kStillSyncs)
                Watch(i);
            else
                polled_[kept++] = i;
            continue;
        }
        e.stillSyncs = 0;
        polled_[kept++] = i;
        if (e.body >= 0 && !e.movedInBody)
            e.movedInBody =
                e.shapeDirty || !leaf.UnwrittenSince(e.synced, tables_.bodies[e.body].body->transform());
        ShapeFrame frame = FrameOf(leaf, e.offset);
        if (e.shapeDirty || frame.scale != e.scale) {
            compounds_.RebuildShape(i, frame.scale);
            frame = FrameOf(leaf, e.offset);  // the new shape may sit elsewhere
        }
        // A write that leaves the pose nearly unchanged costs no bounds update.
        if (e.object && !Near(frame.pose, e.pushed)) {
            e.pushed = frame.pose;
            e.object->setWorldTransform(frame.pose);
            bullet_.world.updateSingleAabb(e.object.get());
        }
        e.synced = Transform::LatestVersion();
    }
    polled_.resize(kept);
}
