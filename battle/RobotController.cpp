/*
 * Picks a target for the robot on every Update and ties its movement lock, centre of mass and
 * velocity to the physics body. UpdateTarget looks through the vision cone for the nearest living
 * candidate and compares it with the current target. A positive rotateTimer suspends that choice,
 * and Shoot clears the timer so that the choice resumes.
 */
#include "RobotController.h"

#include "FieldOfView.h"
#include "GameInfo.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"

#include <limits>

namespace GamePlay {

void RobotController::Awake() {
    RobotBehaviour::Awake();
    newTargetSound = newTargetSound_;
}

void RobotController::Start() {
    if (body_) body_->SetCenterOfMass(centerOfMass);
}

void RobotController::Update() { UpdateTarget(); }

void RobotController::LockMove(bool value) {
    if (body_) body_->SetIsKinematic(value);
}

// In a single-player battle a hit of 40 costs 10 when the robot is below a tenth of its hit
// points, and the full 40 at exactly a tenth.
float RobotController::AdjustDamage(float damage) {
    // Mercy for a nearly beaten robot in a single-player battle.
    if (GameInfo::IsSinglePlayer() && GetPercentCurrentHp() < kMercyHpShare) return damage * kMercyFactor;
    return damage;
}

bool RobotController::Shoot(bool isSync) {
    rotateTimer = 0;
    return RobotBehaviour::Shoot(isSync);
}

void RobotController::UpdateTarget() {
    // The target stays as it is while the timer runs. The frame that brings the timer to zero also
    // returns, so choosing resumes on the next one.
    if (rotateTimer > 0) {
        rotateTimer -= Time::deltaTime();
        return;
    }
    IDamagable* nearest = nullptr;
    if (fieldOfView_) {
        float best = std::numeric_limits<float>::infinity();
        const Vector3 position = GetPosition();
        for (const Ref<GameObject>& candidate : fieldOfView_->visibleTargets) {
            GameObject* go = candidate.get();
            if (!go) continue;
            auto* damagable = go->GetComponent<IDamagable>();
            if (!damagable || !damagable->IsAlive()) continue;
            const float distance = Vector3::Distance(position, go->transform().position());
            // The comparison is strict, so of two candidates at the same distance the earlier in
            // the list wins.
            if (distance < best) {
                best = distance;
                nearest = damagable;
            }
        }
    }
    // A living target is kept even if another candidate is nearer, which stops the aim from
    // jumping between robots. It is dropped only when the cone holds no living candidate. The
    // sound plays only when a missing or dead target is replaced.
    IDamagable* current = Target();
    if (!current || !current->IsAlive()) {
        SetTarget(nearest);
        if (nearest && newTargetSound) newTargetSound->Play();
    } else if (!nearest) {
        SetTarget(nullptr);
    }
}

void RobotController::UpdateMoveController(Vector2, float) {
    Debug::LogWarningOnce("RobotController: the driving model is not built yet; the stick moves nothing");
}

Vector3 RobotController::GetVelocity() { return body_ ? body_->velocity() : Vector3::zero(); }

float RobotController::GetAimAngleY() { return aimRoot ? aimRoot->eulerAngles().y : 0.0f; }

bool RobotController::IsActive() { return gameObject()->activeInHierarchy(); }

IRobotAbilities* RobotController::GetRobotAbilities() { return this; }

}  // namespace GamePlay
