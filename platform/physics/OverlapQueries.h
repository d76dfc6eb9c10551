#pragma once
// Which colliders of one world a sphere touches, by an exact test of each shape. Internal to
// platform/physics.
#include "BulletWorld.h"
#include "Physics.h"
#include "PhysicsTables.h"

#include <cstdint>
#include <vector>

// In registration order; poses must be synced.
std::vector<Collider*> OverlapSphere(const PhysicsTables& tables, BulletWorld& bullet, Vector3 center,
                                     float radius, uint32_t layerMask, QueryTriggerInteraction triggers);
