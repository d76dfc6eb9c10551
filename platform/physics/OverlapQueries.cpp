/*
 * Finds the colliders that touch a sphere. The broadphase first gives the objects whose bounds
 * meet the sphere's box, ForEachCollider then hands over their colliders' shapes with layer and
 * trigger choices applied, and each shape gets a precise test. Results come back once per
 * collider, ordered by `seq`.
 */
#include "OverlapQueries.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>

#include <algorithm>

namespace {
struct PairContact : btCollisionWorld::ContactResultCallback {
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        // Bullet may also report points that are still apart; zero or a negative distance means
        // contact.
        if (cp.getDistance() <= 0) touching = true;
        return 0;
    }
};

struct AabbCollect : btBroadphaseAabbCallback {
    std::vector<const btCollisionObject*> objects;
    bool process(const btBroadphaseProxy* proxy) override {
        objects.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        // True lets the broadphase go on to the next object.
        return true;
    }
};
}  // namespace

std::vector<Collider*> OverlapSphere(const PhysicsTables& tables, BulletWorld& bullet, Vector3 center,
                                     float radius, uint32_t layerMask, QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    const btVector3 c = ToBt(center);
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe, part;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), c));
    // Boxes and spheres, most of a level, are tested directly; other shapes by Bullet's closest points.
    auto touches = [&](const btCollisionShape& shape, const btTransform& pose) {
        if (shape.getShapeType() == BOX_SHAPE_PROXYTYPE) {
            btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            // In the box's own frame, clamping the centre gives the nearest point of the box. With
            // half extents of 1 and a centre at (3,0,0) that is (1,0,0), so a radius of 2 just
            // touches. A centre inside the box has distance zero.
            btVector3 p = pose.invXform(c);
            btVector3 nearest(std::clamp(p.x(), -h.x(), h.x()), std::clamp(p.y(), -h.y(), h.y()),
                              std::clamp(p.z(), -h.z(), h.z()));
            return (p - nearest).length2() <= radius * radius;
        }
        if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
            btScalar reach = static_cast<const btSphereShape&>(shape).getRadius() + radius;
            return (pose.getOrigin() - c).length2() <= reach * reach;
        }
        // Bullet wants a non-const pointer; `part` only borrows the shape for this test.
        part.setCollisionShape(const_cast<btCollisionShape*>(&shape));
        part.setWorldTransform(pose);
        PairContact contact;
        bullet.world.contactPairTest(&probe, &part, contact);
        return contact.touching;
    };
    AabbCollect candidates;
    btVector3 r(radius, radius, radius);
    bullet.broadphase.aabbTest(c - r, c + r, candidates);
    std::vector<int> found;
    for (const btCollisionObject* o : candidates.objects) {
        tables.ForEachCollider(
            o, layerMask, triggers,
            [&](int slot, const btCollisionShape& shape, const btTransform& pose, const btCollisionObject*) {
                if (touches(shape, pose)) found.push_back(slot);
            });
    }
    // Sorting puts repeats of a slot side by side, which std::unique needs, and frees the result
    // from the broadphase's order.
    std::sort(found.begin(), found.end(),
              [&](int a, int b) { return tables.colliders[a].seq < tables.colliders[b].seq; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (int slot : found) out.push_back(tables.colliders[slot].collider);
    return out;
}
