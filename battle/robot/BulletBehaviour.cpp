/*
 * Drives a pooled rocket from activation to its end. Enabling shrinks the trigger to the rocket
 * itself, each fixed step sets the velocity and stretches the trigger backwards, and a touch or
 * the life timer deactivates the object. Whoever pulls a rocket has to set owner, damage and speed
 * and start the timer, because a reused one still carries the values of its last flight.
 */
#include "BulletBehaviour.h"

#include "RobotBehaviour.h"
#include "battle/match/PoolManager.h"

#include "battle/net/ClientThing.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/Transform.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace GamePlay {

void BulletBehaviour::Awake() {
    body_ = GetComponent<Rigidbody>();
    sweep_ = GetComponent<CapsuleCollider>();
    if (sweep_) sweepRadius_ = sweep_->radius();
}

// A reused rocket still has the long capsule of its last flight, which would reach behind the
// muzzle at the new start.
void BulletBehaviour::OnEnable() { CoverTheWayBack(0); }

// The capsule ends one radius ahead of the rocket and one radius beyond the reach behind it. At
// 100 units per second and a step of 0.02 s the reach is 2; with a radius of 0.5 the height is 3
// and the centre -1, covering z from -2.5 to 0.5.
void BulletBehaviour::CoverTheWayBack(float reach) {
    if (!sweep_ || reach == coveredReach_) return;
    coveredReach_ = reach;
    sweep_->SetHeight(reach + 2 * sweepRadius_);
    sweep_->SetCenter({0, 0, -reach / 2});
}

void BulletBehaviour::Initial(RobotBehaviour* newOwner, float newDamage, float newBulletSpeed) {
    owner = newOwner;
    damage = newDamage;
    bulletSpeed = newBulletSpeed;
    DisableTimer();
}

void BulletBehaviour::DisableTimer() {
    // An earlier timer left running would end the restarted flight too soon.
    StopCoroutine(lifeTimer_);
    lifeTimer_ = StartCoroutine(LifeTimer());
}

Routine BulletBehaviour::LifeTimer() {
    co_await WaitForSeconds{kLifeTime};
    gameObject()->SetActive(false);
}

void BulletBehaviour::FixedUpdate() {
    if (body_) body_->SetVelocity(transform()->forward() * bulletSpeed);
    // After the step the capsule reaches back to where the rocket is now: first to the muzzle.
    CoverTheWayBack(bulletSpeed * Time::fixedDeltaTime());
}

void BulletBehaviour::OnTriggerEnter(Collider& other) {
    // Several colliders can be touched in one step; the first hit deactivates the rocket and later
    // ones stop here.
    if (!gameObject()->activeInHierarchy()) return;
    RobotBehaviour* shooter = owner.get();
    if (!shooter) {
        gameObject()->SetActive(false);
        return;
    }
    // The robot a collider belongs to is the object of its body (or the collider's own object).
    GameObject* hit =
        other.attachedRigidbody() ? other.attachedRigidbody()->gameObject() : other.gameObject();
    if (hit == shooter->gameObject() || other.isTrigger()) return;

    IDamagable* victim = hit->GetComponent<IDamagable>();
    if (victim && victim->IsOpponent(shooter->TeamId)) {
        ClientThing* session = ClientThing::Instance();
        if (ClientThing::Online && ClientThing::IsServer && session)
            session->ServerSendOnlyDamage(shooter->playerId, victim->GetPlayerId(), damage,
                                          victim->GetCurrentHp());
        victim->GetDamage(damage, shooter, true);
    }
    const Transform* at = explosionSpawn ? explosionSpawn : transform();
    PoolManager::Pull("RocketExplosion", at->position(), at->rotation());
    gameObject()->SetActive(false);
}

}  // namespace GamePlay
