#include "RayQueries.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cmath>

namespace {

// True when `worldPoint` lies strictly inside a convex primitive.
bool Inside(const btCollisionShape& shape, const btTransform& pose, const btVector3& worldPoint) {
    btVector3 p = pose.invXform(worldPoint);
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            return std::fabs(p.x()) < h.x() && std::fabs(p.y()) < h.y() && std::fabs(p.z()) < h.z();
        }
        case SPHERE_SHAPE_PROXYTYPE:
            return p.length() < static_cast<const btSphereShape&>(shape).getRadius();
        case CAPSULE_SHAPE_PROXYTYPE: {
            auto& c = static_cast<const btCapsuleShape&>(shape);
            int up = c.getUpAxis();
            btScalar along = std::clamp<btScalar>(p[up], -c.getHalfHeight(), c.getHalfHeight());
            btVector3 axisPoint(0, 0, 0);
            axisPoint[up] = along;
            return (p - axisPoint).length() < c.getRadius();
        }
        default:
            return false;
    }
}

struct SingleRay : btCollisionWorld::RayResultCallback {
    btVector3 normal;
    bool normalInWorld = true;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = r.m_hitNormalLocal;
        normalInWorld = normalInWorldSpace;
        return r.m_hitFraction;
    }
};

// The nearest hit of one ray so far, over the broadphase objects it is shown.
struct RayQuery {
    const PhysicsTables* tables = nullptr;
    btVector3 from, to;
    uint32_t mask = 0;
    QueryTriggerInteraction triggers = QueryTriggerInteraction::Ignore;
    int best = -1;
    btScalar bestFraction = 1;
    btVector3 bestNormal;

    // Tests each eligible collider of the object itself, so that layers, triggers and the start-inside
    // rule hold per collider even for the several colliders of one body.
    void Test(const btBroadphaseProxy* proxy) {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
        tables->ForEachCollider(
            o, mask, triggers,
            [&](int slot, const btCollisionShape& shape, const btTransform& pose,
                const btCollisionObject* obj) {
                if (Inside(shape, pose, from)) return;
                if (shape.getShapeType() == BOX_SHAPE_PROXYTYPE) {
                    // Bullet's slab test in the box's frame: exact and far cheaper than a cast.
                    btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
                    btScalar param = bestFraction;
                    btVector3 n;
                    if (btRayAabb(pose.invXform(from), pose.invXform(to), -h, h, param, n) &&
                        param < bestFraction) {
                        best = slot;
                        bestFraction = param;
                        bestNormal = pose.getBasis() * n;
                    }
                    return;
                }
                SingleRay r;
                r.m_closestHitFraction = bestFraction;
                btCollisionWorld::rayTestSingle(fromT, toT, const_cast<btCollisionObject*>(obj), &shape, pose,
                                                r);
                if (r.m_collisionObject && r.m_closestHitFraction < bestFraction) {
                    best = slot;
                    bestFraction = r.m_closestHitFraction;
                    bestNormal = r.normalInWorld ? r.normal : pose.getBasis() * r.normal;
                }
            });
    }
};

// Walks a broadphase tree along a ray from `from` in the unit direction whose inverse is `invDir`, nearest
// boxes first, and skips every box that begins beyond `best`, the distance of the nearest hit so far (the
// ray's length while there is none): `visit(proxy)` tests a leaf's object and returns the new nearest
// distance. Bullet's own walk visits every box the whole ray crosses.
template <class Visit>
void WalkRay(const btDbvtNode* root, const btVector3& from, const btVector3& invDir, btScalar& best,
             std::vector<std::pair<const btDbvtNode*, btScalar>>& stack, Visit&& visit) {
    if (!root) return;
    const unsigned signs[3] = {invDir[0] < 0, invDir[1] < 0, invDir[2] < 0};
    auto entry = [&](const btDbvtNode* node, btScalar& t) {
        const btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
        return btRayAabb2(from, invDir, signs, bounds, t, 0, best);
    };
    btScalar t = 0;
    if (!entry(root, t)) return;
    stack.clear();
    stack.push_back({root, t});
    while (!stack.empty()) {
        auto [node, enter] = stack.back();
        stack.pop_back();
        if (enter > best) continue;
        if (node->isleaf()) {
            best = visit(static_cast<btBroadphaseProxy*>(node->data));
            continue;
        }
        btScalar t0 = 0, t1 = 0;
        const bool hit0 = entry(node->childs[0], t0), hit1 = entry(node->childs[1], t1);
        // The nearer child goes on top, to be walked first.
        if (hit0 && hit1 && t0 < t1) {
            stack.push_back({node->childs[1], t1});
            stack.push_back({node->childs[0], t0});
        } else {
            if (hit0) stack.push_back({node->childs[0], t0});
            if (hit1) stack.push_back({node->childs[1], t1});
        }
    }
}

}  // namespace

bool RayQueries::Raycast(Vector3 origin, Vector3 dir, float length, RaycastHit* hit, uint32_t layerMask,
                         QueryTriggerInteraction triggers) {
    RayQuery q;
    q.tables = &tables_;
    q.from = ToBt(origin);
    q.to = ToBt(origin + dir * length);
    q.mask = layerMask;
    q.triggers = triggers;
    const btVector3 d = ToBt(dir);
    const btVector3 invDir(d[0] == 0 ? BT_LARGE_FLOAT : 1 / d[0], d[1] == 0 ? BT_LARGE_FLOAT : 1 / d[1],
                           d[2] == 0 ? BT_LARGE_FLOAT : 1 / d[2]);
    auto visit = [&](btBroadphaseProxy* proxy) {
        q.Test(proxy);
        return q.best >= 0 ? q.bestFraction * length : static_cast<btScalar>(length);
    };
    btScalar best = length;
    for (const btDbvt& set : bullet_.broadphase.m_sets)
        WalkRay(set.m_root, q.from, invDir, best, stack_, visit);
    if (q.best < 0) return false;
    if (hit) {
        float distance = static_cast<float>(q.bestFraction) * length;
        const ColliderEntry& e = tables_.colliders[q.best];
        hit->point = origin + dir * distance;
        hit->normal = FromBt(q.bestNormal).normalized();
        if (Vector3::Dot(hit->normal, dir) > 0) hit->normal = -hit->normal;
        hit->distance = distance;
        hit->collider = e.collider;
        hit->rigidbody = e.body >= 0 ? tables_.bodies[e.body].body : nullptr;  // attachments are synced
    }
    return true;
}
