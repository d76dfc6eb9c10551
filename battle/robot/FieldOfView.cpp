/*
 * Keeps a periodically rebuilt list of visible opponents for other code to read. Initial starts an
 * endless routine that waits and then runs FindVisibleTargets, which empties the list and filters
 * the colliders in range by angle, obstacles and team.
 */
#include "FieldOfView.h"

#include "RobotInterfaces.h"
#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace GamePlay {

void FieldOfView::Initial(int currentTeamId, float angle, float range) {
    viewAngle = angle;
    StopCoroutine(refresh_);
    // The delay is handed over here, so a later change of findNewTargetsDelay has no effect until
    // the next Initial.
    refresh_ = StartCoroutine(FindTargetsWithDelay(findNewTargetsDelay));
    ViewRadius = range;
    teamId = currentTeamId;
}

Routine FieldOfView::FindTargetsWithDelay(float delay) {
    while (true) {
        co_await WaitForSeconds{delay};
        FindVisibleTargets();
    }
}

void FieldOfView::FindVisibleTargets() {
    visibleTargets.clear();
    const Vector3 origin = transform()->position();
    const Vector3 forward = transform()->forward();
    for (Collider* collider : Physics::OverlapSphere(origin, ViewRadius, targetMask)) {
        GameObject* candidate = collider->gameObject();
        const Vector3 toTarget = candidate->transform().position() - origin;
        const Vector3 direction = toTarget.normalized();
        // An opening of 90 accepts directions less than 45 degrees off forward.
        if (!(Vector3::Angle(forward, direction) < viewAngle / 2)) continue;
        // The ray ends at the candidate's distance, so obstacles behind it do not count.
        if (Physics::Raycast(origin, direction, toTarget.magnitude(), obstacleMask)) continue;
        auto* damagable = candidate->GetComponent<IDamagable>();
        if (!damagable || !damagable->IsOpponent(teamId) || !damagable->IsAlive()) continue;
        visibleTargets.push_back(candidate);
    }
}

}  // namespace GamePlay
