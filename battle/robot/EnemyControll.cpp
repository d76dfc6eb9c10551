/*
 * Joins the bot's state machine to the shared robot code. Start picks the waypoints, LockMove
 * passes them on when it switches the machine, and SetControlMode decides whether the machine or
 * the network is in charge. While the machine is in charge, Update reads the navigation agent for
 * the animations and, when there is a target to look at, aims the turret and fires.
 */
#include "EnemyControll.h"

#include "battle/abilities/RobotsAbilitiesManager.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/math/Quaternion.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

namespace GamePlay {

void EnemyControll::Awake() {
    // The base class looks up body_ and navMeshAgent_, which the methods below rely on.
    RobotBehaviour::Awake();
    stateController = GetComponent<IBotStateController>();
}

void EnemyControll::Start() { PickWaypoints(); }

void EnemyControll::PickWaypoints() {
    WayPointList.clear();
    for (GameObject* go : GameObject::FindGameObjectsWithTag("waypoint"))
        WayPointList.push_back(&go->transform());
    std::vector<Transform*> left = WayPointList;
    k.clear();
    // Drawn entries leave `left`, so no entry is picked twice; with 3 waypoints on the field and a
    // wayCount of 5 the loop ends after 3.
    while (static_cast<int>(k.size()) < wayCount && !left.empty()) {
        const int index = Random::Range(0, static_cast<int>(left.size()));
        k.push_back(left[static_cast<size_t>(index)]);
        left.erase(left.begin() + index);
    }
}

void EnemyControll::LockMove(bool value) {
    // The flag is turned round: locking the movement means an inactive machine.
    if (stateController) stateController->SetupAI(!value, k);
}

void EnemyControll::SetControlMode(bool synced) {
    if (body_)
        body_->SetConstraints(synced ? RigidbodyConstraints::FreezePositionY |
                                           RigidbodyConstraints::FreezeRotationY
                                     : RigidbodyConstraints::FreezeAll);
    // The interface is no Component itself, so the cast goes across to the object that implements
    // both. Without a machine it yields null and the switch is skipped.
    if (auto* machine = dynamic_cast<Component*>(stateController)) machine->SetEnabled(!synced);
    isServerSync = synced;
}

bool EnemyControll::RayHitsOpponent(Vector3 direction) const {
    if (!bulletSpawn) return false;
    RaycastHit hit;
    if (!Physics::Raycast(bulletSpawn->position(), direction, hit, kSightRayLength)) return false;
    // The first thing on the ray decides, so a wall or a team mate in front of an opponent gives
    // false.
    GameObject* object = hit.gameObject();
    IDamagable* victim = object ? object->GetComponent<IDamagable>() : nullptr;
    return victim && victim->IsOpponent(TeamId);
}

void EnemyControll::Update() {
    if (isServerSync) return;
    if (navMeshAgent_) {
        const Vector3 velocity = navMeshAgent_->velocity();
        const float speed = std::abs(std::max(velocity.x, velocity.z));
        MoveAnimation(speed > kMoveAnimationThreshold ? speed : 0);
        MoveDirtEffect(MoveSpeed > 0 ? speed / MoveSpeed : 0);
    }
    if (stateController && stateController->LookPlayer()) AimAndFire();
    if (navMeshAgent_ && navMeshAgent_->enabled()) {
        const Vector3 position = transform()->position();
        Vector3 steering = navMeshAgent_->steeringTarget();
        // Levelled to the robot's own height, so a slope does not count as part of the turn.
        steering.y = position.y;
        const Vector3 toSteering = steering - position;
        // A steering point on top of the robot gives no direction to look along.
        if (toSteering.sqrMagnitude() > 1e-6f) {
            const Quaternion body = Quaternion::Euler(0, transform()->yaw(), 0);
            const Quaternion toward = Quaternion::LookRotation(toSteering);
            TurnAnimation(body, toward, Quaternion::Angle(body, toward), false);
        }
    }
}

void EnemyControll::AimAndFire() {
    GameObject* chased = stateController->ChaseTarget();
    IDamagable* target = chased ? chased->GetComponentInParent<IDamagable>() : nullptr;
    if (!target) {
        // No robot behind it (its object is gone): forget it rather than repeat the line every frame.
        Debug::LogError("damagableTarget == null");
        stateController->DropTarget();
        return;
    }
    if (!target->IsAlive()) {
        stateController->DropTarget();
        return;
    }
    LookAtTarget(false, target, kLoweringRotateSpeed);
    // The turret turns gradually, so the gun may still point past the target. Firing waits until
    // an opponent, not necessarily the chosen one, is in its line.
    if (!RayHitsOpponent(bulletSpawn ? bulletSpawn->forward() : Vector3::forward())) return;
    if (RobotsAbilitiesManager* abilities = RobotsAbilitiesManager::Instance()) {
        abilities->Shooting(this);
        abilities->UseRocket(this);
    }
}

void EnemyControll::UpdateMoveController(Vector2, float) {}

Vector3 EnemyControll::GetVelocity() {
    // While the agent is enabled it moves the robot and the body's axes may be frozen, so the
    // agent's velocity is the one that tells the movement.
    if (navMeshAgent_ && navMeshAgent_->enabled()) return navMeshAgent_->velocity();
    return body_ ? body_->velocity() : Vector3::zero();
}

float EnemyControll::GetAimAngleY() { return aimRoot ? aimRoot->yaw() : 0.0f; }

bool EnemyControll::IsActive() { return gameObject()->activeInHierarchy(); }

IRobotAbilities* EnemyControll::GetRobotAbilities() { return this; }

}  // namespace GamePlay
