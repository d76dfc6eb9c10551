/*
 * Drives a bot's robot along a random route of waypoints or hands its movement over to server
 * state. Start draws the route into k, and LockMove passes it to the state controller each time
 * the AI is switched on or off. SetControlMode decides whether the state machine or the synced
 * state is in charge, and sets the body's constraints to match.
 */
#include "EnemyControll.h"

#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/Rigidbody.h"

namespace GamePlay {

void EnemyControll::Awake() {
    RobotBehaviour::Awake();
    stateController = GetComponent<IBotStateController>();
}

void EnemyControll::Start() { PickWaypoints(); }

void EnemyControll::PickWaypoints() {
    WayPointList.clear();
    for (GameObject* go : GameObject::FindGameObjectsWithTag("waypoint"))
        WayPointList.push_back(&go->transform());
    // Points are drawn from a copy and removed from it, so each is picked at most once. With 3
    // waypoints and a wayCount of 5 the route ends up with 3.
    std::vector<Transform*> left = WayPointList;
    k.clear();
    while (static_cast<int>(k.size()) < wayCount && !left.empty()) {
        const int index = Random::Range(0, static_cast<int>(left.size()));
        k.push_back(left[static_cast<size_t>(index)]);
        left.erase(left.begin() + index);
    }
}

void EnemyControll::LockMove(bool value) {
    if (stateController) stateController->SetupAI(!value, k);
}

void EnemyControll::SetControlMode(bool synced) {
    if (body_)
        body_->SetConstraints(synced ? RigidbodyConstraints::FreezePositionY |
                                           RigidbodyConstraints::FreezeRotationY
                                     : RigidbodyConstraints::FreezeAll);
    // The interface is not itself a Component, hence the cast; a missing controller stays null and
    // is skipped.
    if (auto* machine = dynamic_cast<Component*>(stateController)) machine->SetEnabled(!synced);
    isServerSync = synced;
}

void EnemyControll::UpdateMoveController(Vector2, float) {}

// An enabled agent is asked first, because without sync the body is frozen and its own velocity
// would not show the agent's motion.
Vector3 EnemyControll::GetVelocity() {
    if (navMeshAgent_ && navMeshAgent_->enabled()) return navMeshAgent_->velocity();
    return body_ ? body_->velocity() : Vector3::zero();
}

float EnemyControll::GetAimAngleY() { return aimRoot ? aimRoot->eulerAngles().y : 0.0f; }

bool EnemyControll::IsActive() { return gameObject()->activeInHierarchy(); }

IRobotAbilities* EnemyControll::GetRobotAbilities() { return this; }

}  // namespace GamePlay
