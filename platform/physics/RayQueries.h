#pragma once
// Ray casts against the colliders of one world: the broadphase is walked along the ray nearest first,
// and each eligible collider is tested exactly. Internal to platform/physics.
#include "BulletWorld.h"
#include "Physics.h"
#include "PhysicsTables.h"

#include <cstdint>
#include <utility>
#include <vector>

class RayQueries {
public:
    RayQueries(const PhysicsTables& tables, BulletWorld& bullet) : tables_(tables), bullet_(bullet) {}

    // The nearest hit along the unit direction `dir` within `length`; poses must be synced.
    bool Raycast(Vector3 origin, Vector3 dir, float length, RaycastHit* hit, uint32_t layerMask,
                 QueryTriggerInteraction triggers);

private:
    const PhysicsTables& tables_;
    BulletWorld& bullet_;
    std::vector<std::pair<const btDbvtNode*, btScalar>> stack_;  // kept between ray casts
};
