/*
 * Keeps an agent's settings and wishes, and passes them on to the engine's NavigationWorld, which
 * does the moving. `world_` is set just between OnEnable and OnDisable; outside that time setters
 * still store their values, and the world reads them when it places the agent on a mesh. Queries
 * hold no copy: they read the crowd's own agent, so they answer zero, false or the object's
 * position while there is none.
 */
#include "NavMeshAgent.h"

#include "NavigationWorld.h"
#include "platform/core/Engine.h"
#include "platform/core/Transform.h"

#include <algorithm>

namespace {
Vector3 FromDt(const float* p) { return {p[0], p[1], p[2]}; }
}  // namespace

// The world's table holds a raw pointer to this agent. OnDisable clears `world_`, so an agent
// already disabled is not taken out twice.
NavMeshAgent::~NavMeshAgent() {
    if (world_) world_->Unregister(*this);
}

void NavMeshAgent::OnEnable() {
    world_ = &Engine::current().Service<NavigationWorld>();
    world_->Register(*this);
}

void NavMeshAgent::OnDisable() {
    if (!world_) return;
    world_->Unregister(*this);
    world_ = nullptr;
}

void NavMeshAgent::SetSpeed(float value) {
    speed_ = std::max(0.0f, value);
    if (world_) world_->ParamsChanged(*this);
}

void NavMeshAgent::SetAcceleration(float value) {
    acceleration_ = std::max(0.0f, value);
    if (world_) world_->ParamsChanged(*this);
}

void NavMeshAgent::SetRadius(float value) {
    radius_ = std::max(0.0f, value);
    if (world_) world_->ParamsChanged(*this);
}

void NavMeshAgent::SetHeight(float value) {
    height_ = std::max(0.0f, value);
    if (world_) world_->ParamsChanged(*this);
}

// The target is stored before the world is asked, so a refusal still leaves it for the world to
// request when the agent joins a mesh. While stopped, true just means that a goal was found.
bool NavMeshAgent::SetDestination(Vector3 target) {
    destination_ = target;
    hasDestination_ = true;
    return world_ && world_->RequestDestination(*this);
}

void NavMeshAgent::ResetPath() {
    hasDestination_ = false;
    if (world_) world_->StopMoving(*this);
}

void NavMeshAgent::SetIsStopped(bool value) {
    if (isStopped_ == value) return;
    isStopped_ = value;
    if (!world_) return;
    if (value) {
        world_->StopMoving(*this);
    } else if (hasDestination_) {
        // Stopping cleared the crowd's target, so the path is asked for again from the stored
        // destination.
        world_->RequestDestination(*this);
    }
}

Vector3 NavMeshAgent::velocity() const {
    const dtCrowdAgent* ag = world_ ? world_->CrowdAgent(*this) : nullptr;
    return ag ? FromDt(ag->vel) : Vector3::zero();
}

Vector3 NavMeshAgent::desiredVelocity() const {
    const dtCrowdAgent* ag = world_ ? world_->CrowdAgent(*this) : nullptr;
    return ag ? FromDt(ag->dvel) : Vector3::zero();
}

bool NavMeshAgent::hasPath() const {
    const dtCrowdAgent* ag = world_ ? world_->CrowdAgent(*this) : nullptr;
    return ag && ag->targetState == DT_CROWDAGENT_TARGET_VALID && ag->corridor.getPathCount() > 0;
}

// Without a crowd agent the destination is still waiting for a mesh, which counts as pending.
bool NavMeshAgent::pathPending() const {
    if (!hasDestination_ || isStopped_) return false;
    const dtCrowdAgent* ag = world_ ? world_->CrowdAgent(*this) : nullptr;
    if (!ag) return true;
    return ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

bool NavMeshAgent::isOnNavMesh() const {
    const dtCrowdAgent* ag = world_ ? world_->CrowdAgent(*this) : nullptr;
    return ag && ag->state != DT_CROWDAGENT_STATE_INVALID;
}

Vector3 NavMeshAgent::steeringTarget() const {
    const dtCrowdAgent* ag = world_ ? world_->CrowdAgent(*this) : nullptr;
    if (!ag) return transform()->position();
    if (ag->ncorners > 0) return FromDt(ag->cornerVerts);
    if (hasPath()) return FromDt(ag->corridor.getTarget());
    return FromDt(ag->npos);
}

// The crowd knows just the next few corners, so the rest is taken as a straight line. From (0,0,0)
// with corners (3,0,0) and (3,0,4) the sum is 3 + 4 = 7. If the last corner is flagged as the end,
// that is the result; otherwise a target at (3,0,10) adds 6, giving 13.
float NavMeshAgent::remainingDistance() const {
    const dtCrowdAgent* ag = world_ ? world_->CrowdAgent(*this) : nullptr;
    if (!ag || !hasDestination_ || !hasPath()) return 0.0f;
    Vector3 from = FromDt(ag->npos);
    float total = 0;
    for (int i = 0; i < ag->ncorners; ++i) {
        Vector3 corner = FromDt(&ag->cornerVerts[i * 3]);
        total += Vector3::Distance(from, corner);
        from = corner;
        if (ag->cornerFlags[i] & DT_STRAIGHTPATH_END) return total;
    }
    return total + Vector3::Distance(from, FromDt(ag->corridor.getTarget()));
}

bool NavMeshAgent::Warp(Vector3 position) { return world_ && world_->Warp(*this, position); }
