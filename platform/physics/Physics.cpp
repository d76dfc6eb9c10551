/*
 * Forwards static scene queries to the current engine's physics world, and traces a hit back to
 * the object it belongs to. Queries and the sync look the world up without making one, so without
 * it they find and do nothing. Setting gravity is the exception.
 */
#include "Physics.h"

#include "Collider.h"
#include "PhysicsWorld.h"
#include "Rigidbody.h"
#include "platform/core/GameObject.h"

Transform* RaycastHit::transform() const {
    if (rigidbody) return rigidbody->transform();
    return collider ? collider->transform() : nullptr;
}

GameObject* RaycastHit::gameObject() const {
    Transform* t = transform();
    // Null for a default hit, which has neither body nor collider.
    return t ? t->gameObject() : nullptr;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                      uint32_t layerMask, QueryTriggerInteraction triggers) {
    PhysicsWorld* world = PhysicsWorld::Current();
    return world && world->Raycast(origin, direction, &hit, maxDistance, layerMask, triggers);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, uint32_t layerMask,
                      QueryTriggerInteraction triggers) {
    PhysicsWorld* world = PhysicsWorld::Current();
    return world && world->Raycast(origin, direction, nullptr, maxDistance, layerMask, triggers);
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, uint32_t layerMask,
                                              QueryTriggerInteraction triggers) {
    PhysicsWorld* world = PhysicsWorld::Current();
    if (!world) return {};
    return world->OverlapSphere(center, radius, layerMask, triggers);
}

void Physics::SyncTransforms() {
    if (PhysicsWorld* world = PhysicsWorld::Current()) world->SyncTransforms();
}

Vector3 Physics::gravity() {
    PhysicsWorld* world = PhysicsWorld::Current();
    // The same value a new world starts with.
    return world ? world->gravity() : Vector3{0, -9.81f, 0};
}

void Physics::SetGravity(Vector3 value) {
    // Makes the world if needed, so gravity set before the first collider is kept; with no engine
    // the value is dropped.
    if (Engine* e = Engine::currentOrNull()) e->Service<PhysicsWorld>().SetGravity(value);
}
