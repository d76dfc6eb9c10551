#pragma once
// Scene queries against the physics world of the current engine. Rays and spheres see the
// colliders of active objects only, as they were at the last physics step or sync (a query syncs the
// scene's transforms once per frame and per fixed step, and after colliders were added).
#include "platform/core/Layers.h"
#include "platform/math/Mathf.h"
#include "platform/math/Vector.h"

#include <cstdint>
#include <vector>

class Collider;
class GameObject;
class Rigidbody;
class Transform;

// Whether a query sees trigger colliders. Both kinds of query skip them unless told.
enum class QueryTriggerInteraction { Ignore, Collide };

struct RaycastHit {
    Vector3 point;       // world position of the hit
    Vector3 normal;      // world surface normal, facing the ray
    float distance = 0;  // world units from the ray's origin
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;  // the body the collider belongs to, if any

    // The body's transform when the collider belongs to one, else the collider's own.
    Transform* transform() const;
    GameObject* gameObject() const;
};

struct Physics {
    // Nearest hit along `direction` (need not be normalised) within `maxDistance` world units, on the
    // layers of `layerMask`. A ray that starts inside a collider does not hit that collider.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                        float maxDistance = Mathf::Infinity,
                        uint32_t layerMask = LayerMask::DefaultRaycastLayers(),
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                        uint32_t layerMask = LayerMask::DefaultRaycastLayers(),
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);

    // Colliders whose shape overlaps the sphere (exact shape test), in registration order.
    static std::vector<Collider*> OverlapSphere(
        Vector3 center, float radius, uint32_t layerMask = LayerMask::kEverything,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore);

    // Pushes every collider's scene transform to the physics world now.
    static void SyncTransforms();

    // Acceleration of bodies that use gravity, world units/s²; (0, -9.81, 0) unless set.
    static Vector3 gravity();
    static void SetGravity(Vector3 value);
};
