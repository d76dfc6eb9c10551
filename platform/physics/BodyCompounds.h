#pragma once
// What each collider is in Bullet: a static (or, for a trigger of a body, kinematic) object of its own,
// or a child shape in its body's compound. Works out attachments, makes shapes for the current scale and
// rebuilds bodies around their compounds. Internal to platform/physics.
#include "BulletWorld.h"
#include "PhysicsTables.h"

#include <memory>
#include <utility>
#include <vector>

class BodyCompounds {
public:
    BodyCompounds(PhysicsTables& tables, BulletWorld& bullet) : tables_(tables), bullet_(bullet) {}

    // Finds the collider's body again and joins it, or gives it an object of its own.
    void Resolve(int slot);
    void DetachFromBody(int slot);
    void RemoveObject(ColliderEntry& e);
    void RebuildShape(int slot, Vector3 scale);
    void RebuildBody(int slot);
    // Moves the compound's children that moved relative to the body at `pose` (or all of them, after its
    // centre of mass moved); true when one did.
    bool UpdateChildren(BodyEntry& b, const btTransform& pose, bool centerMoved);

    // A shape taken from its collider may still sit in a compound until the bodies are rebuilt.
    void Retire(std::unique_ptr<btCollisionShape> shape) { retiredShapes_.push_back(std::move(shape)); }
    void ClearRetired() { retiredShapes_.clear(); }
    // Objects added to the Bullet world since the last call.
    int TakeAdded() { return std::exchange(added_, 0); }

private:
    void AddObject(int slot);

    PhysicsTables& tables_;
    BulletWorld& bullet_;
    std::vector<std::unique_ptr<btCollisionShape>> retiredShapes_;
    int added_ = 0;
};
