#pragma once
// The physics world of one engine, on Bullet: an engine service (`engine.Service<PhysicsWorld>()`), made
// on first use (the first collider or body to be enabled) and destroyed with its engine, after every
// component of it has left.
//
// One step (the engine's PhysicsStep, after FixedUpdate): `beforeStep` listeners (navigation agents
// move), every registered collider's and body's scene transform is pushed to Bullet, Bullet steps by
// exactly dt in one substep, dynamic bodies' poses go back to their transforms, then OnTriggerEnter
// reaches every live component of both objects of each trigger contact that began in this step (and of
// the objects of their bodies, when those differ).
#include "Physics.h"
#include "platform/core/Delegate.h"
#include "platform/core/Engine.h"
#include "platform/core/Layers.h"
#include "platform/math/Vector.h"

#include <cstdint>
#include <memory>
#include <vector>

class Collider;
class Rigidbody;

class PhysicsWorld final : public EngineSystem {
public:
    // The world of the current engine if one was made, else null.
    static PhysicsWorld* Current();

    // Adds itself to the engine's systems; the destructor takes it out.
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Engine* engine() const { return engine_; }
    void PhysicsStep(float dt) override;

    // Called with dt at the start of every step, before transforms go to Bullet.
    Event<float> beforeStep;

    Vector3 gravity() const { return gravity_; }
    void SetGravity(Vector3 value);

    void SyncTransforms();
    bool Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance, uint32_t layerMask,
                 QueryTriggerInteraction triggers);
    std::vector<Collider*> OverlapSphere(Vector3 center, float radius, uint32_t layerMask,
                                         QueryTriggerInteraction triggers);

    int colliderCount() const;
    int bodyCount() const;

    struct Impl;  // the tables, Bullet and the parts working on them (README.md), internal

private:
    friend class Collider;
    friend class Rigidbody;

    void Register(Collider& c);
    void Unregister(Collider& c);
    void Register(Rigidbody& b);
    void Unregister(Rigidbody& b);
    void MarkDirty(Collider& c);
    void MarkDirty(Rigidbody& b);
    // Queries see the scene as it is now: the sync runs unless nothing changed since the last one.
    void SyncForQuery();

    Engine* engine_;
    Vector3 gravity_{0, -9.81f, 0};
    std::unique_ptr<Impl> impl_;
};
