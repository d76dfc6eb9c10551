#pragma once
// Bullet's side of one physics world: the collision configuration, dispatcher, broadphase, solver and
// dynamics world, with the pair filter that keeps to the contacts that matter. Internal to
// platform/physics.
#include "PhysicsTables.h"

#include <btBulletDynamicsCommon.h>

#include <vector>

class BulletWorld {
public:
    explicit BulletWorld(const PhysicsTables& tables);
    // Takes every object of the tables out of the Bullet world.
    ~BulletWorld();
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    bool ShouldPair(const btCollisionObject* a, const btCollisionObject* b) const;

    struct Dispatcher : btCollisionDispatcher {
        const BulletWorld* owner;
        Dispatcher(btCollisionConfiguration* c, const BulletWorld* o) : btCollisionDispatcher(c), owner(o) {}
        bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
            return owner->ShouldPair(a, b);
        }
    };
    // Only rigid bodies are ever awake here: collider objects are static or kinematic and sleep, and the
    // sync moves their bounds itself. Bullet's own pass would look at every collider of the level at each
    // step to find the few bodies; this one takes them from the body table, in the order of the world's
    // array as Bullet does.
    struct World : btDiscreteDynamicsWorld {
        using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
        const std::vector<BodyEntry>* bodies = nullptr;
        std::vector<btRigidBody*> awake;
        void updateAabbs() override;
    };

    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher{&config, this};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    World world{&dispatcher, &broadphase, &solver, &config};

private:
    struct PairFilter : btOverlapFilterCallback {
        const BulletWorld* owner;
        explicit PairFilter(const BulletWorld* o) : owner(o) {}
        bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
            return owner->ShouldPair(static_cast<const btCollisionObject*>(a->m_clientObject),
                                     static_cast<const btCollisionObject*>(b->m_clientObject));
        }
    };

    PairFilter filter_{this};
    const PhysicsTables& tables_;
};
