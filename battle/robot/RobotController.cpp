/*
 * Keeps a player robot's target up to date and turns stick input into body motion. The target
 * choice runs in each Update, while driving happens when a driver calls UpdateMoveController. That
 * method carries the signed currentMoveSpeed from call to call, writes the heading to the
 * transform and gives the physics body a velocity along it. Firing clears rotateTimer, which holds
 * the target choice back while positive.
 */
#include "RobotController.h"

#include "FieldOfView.h"
#include "battle/match/GameInfo.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

#include <algorithm>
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

// The limit itself still counts as healthy: at a share of 0.1 a hit of 20 costs 20, just below it
// 5.
float RobotController::AdjustDamage(float damage) {
    // Mercy for a nearly beaten robot in a single-player battle.
    if (GameInfo::IsSinglePlayer() && GetPercentCurrentHp() < kMercyHpShare) return damage * kMercyFactor;
    return damage;
}

bool RobotController::Shoot(bool isSync) {
    // Ends a running pause, so the next Update chooses targets again.
    rotateTimer = 0;
    return RobotBehaviour::Shoot(isSync);
}

void RobotController::UpdateTarget() {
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
            if (distance < best) {
                best = distance;
                nearest = damagable;
            }
        }
    }
    // A living target is kept while the cone sees anything alive, even if another robot is nearer,
    // so the aim doesn't jump between robots. The sound plays only when a new target is taken.
    IDamagable* current = Target();
    if (!current || !current->IsAlive()) {
        SetTarget(nearest);
        if (nearest && newTargetSound) newTargetSound->Play();
    } else if (!nearest) {
        SetTarget(nullptr);
    }
}

void RobotController::UpdateMoveController(Vector2 moveAxis, float offsetAnglesY) {
    Transform& body = *transform();
    const float frameTime = Time::deltaTime();
    if (body_) body_->SetAngularVelocity(Vector3::zero());
    float animationSpeed = 0;

    if (moveAxis.magnitude() > kStickDeadZone) {
        const Quaternion heading = Quaternion::Euler(0, offsetAnglesY, 0);
        Quaternion wanted =
            heading * Quaternion::LookRotation(Vector3(moveAxis.x, body.position().y, moveAxis.y));
        const Vector3 bodyAngles = body.eulerAngles();
        const float angleBetween =
            Quaternion::Angle(Quaternion::Euler(0, bodyAngles.y, 0), Quaternion::Euler(0, wanted.yaw(), 0));

        // Going forward this falls from 1 to 0.6, reached at 40% of MoveSpeed; in reverse it stays
        // 1.
        float turnFactor = 1;
        bool reversiveGear = false;
        if (angleBetween < kReverseAngle) {
            // At 90 degrees the limit is MoveSpeed / 4: above it the robot brakes, below it the
            // next branch speeds it up, so it hovers around a quarter of top speed.
            if (angleBetween > kSharpTurnAngle && currentMoveSpeed > MoveSpeed / (angleBetween / 30 + 1)) {
                // The first term is a fixed loss per call: a sharp turn at speed brakes hard.
                currentMoveSpeed -= angleBetween / 120 + 0.5f * frameTime * acceleration;
            } else if (currentMoveSpeed < MoveSpeed) {
                currentMoveSpeed += frameTime * acceleration;
            }
            // A slow robot turns faster.
            turnFactor = std::max(0.6f, std::min(1.0f, 1 - currentMoveSpeed / MoveSpeed));
        } else {
            // Forward speed first runs down through zero; with MoveSpeed 10 it then settles at -5.
            if (currentMoveSpeed > -kReverseShare * MoveSpeed)
                currentMoveSpeed -= frameTime * acceleration;
            else
                currentMoveSpeed = -kReverseShare * MoveSpeed;
            // The robot keeps facing away from the stick and backs toward it.
            wanted = Quaternion::Euler(0, 180, 0) * wanted;
            // At 150 degrees from the stick the body has 30 left to turn, away from it. That turn
            // widens the angle towards 180, so a steady stick keeps the robot in reverse.
            reversiveGear = true;
        }

        TurnAnimation(body.rotation(), wanted, angleBetween, reversiveGear);
        const Quaternion turned = Quaternion::Lerp(body.rotation(), wanted,
                                                   turnFactor * rotationBodySpeed * Time::fixedDeltaTime());
        body.SetRotation(Quaternion::Euler(bodyAngles.x, turned.yaw(), bodyAngles.z));

        // Read after the rotation, so the velocity follows the new heading.
        const Vector3 forward = body.forward();
        if (body_) body_->SetVelocity(Vector3(forward.x, 0, forward.z) * currentMoveSpeed);

        // The velocity is already set, so the cut acts from the next call. Reversing skips the
        // check because the speed is negative.
        if (currentMoveSpeed > kWallCheckShare * MoveSpeed) {
            RaycastHit hit;
            if (Physics::Raycast(body.position() + Vector3::up(), forward, hit, kWallCheckDistance) &&
                hit.gameObject() && hit.gameObject()->tag() == kWallTag)
                currentMoveSpeed = kWallSpeedShare * MoveSpeed;
        }
        MoveDirtEffect(MoveSpeed > 0 ? currentMoveSpeed / MoveSpeed : 0);
        animationSpeed = currentMoveSpeed;
    } else {
        // Speed 17.5 at acceleration 35 coasts for about half a second. The last step may end
        // below zero, which the next call resets.
        if (currentMoveSpeed > 0) {
            // Coasting: the body keeps the velocity it was last given.
            currentMoveSpeed -= frameTime * acceleration;
        } else {
            // A reversing robot stops at once.
            currentMoveSpeed = 0;
            if (body_) body_->SetVelocity(Vector3::zero());
        }
        MoveDirtEffect(MoveSpeed > 0 ? currentMoveSpeed / 1.5f / MoveSpeed : 0);
        // With MoveSpeed 10, coasting at 8 still animates, at 7 no longer.
        animationSpeed = currentMoveSpeed > kCoastAnimationShare * MoveSpeed ? currentMoveSpeed : 0;
    }
    MoveAnimation(animationSpeed);
}

Vector3 RobotController::GetVelocity() { return body_ ? body_->velocity() : Vector3::zero(); }

float RobotController::GetAimAngleY() { return aimRoot ? aimRoot->yaw() : 0.0f; }

bool RobotController::IsActive() { return gameObject()->activeInHierarchy(); }

IRobotAbilities* RobotController::GetRobotAbilities() { return this; }

}  // namespace GamePlay
