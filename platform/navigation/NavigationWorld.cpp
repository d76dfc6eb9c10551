/*
 * Moves agents over the newest mesh in use with one Detour query and one crowd, both made for that
 * mesh. Surfaces come in through Use and agents through Register; SetMesh swaps the crowd and
 * places the agents on the new one. Each physics step, Step hands parameters, speed limits and
 * outside moves to the crowd, updates it, then Follow writes the results to the objects. `data_`,
 * `query_` and `crowd_` are set and cleared together, so a null `crowd_` means no mesh.
 */
#include "NavigationWorld.h"

#include "NavMeshAgent.h"
#include "NavMeshSurface.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/math/Mathf.h"
#include "platform/physics/PhysicsWorld.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxAgents = 128;
// How far round an agent, in radii, walls and other agents are taken into account.
constexpr float kQueryRadii = 4;

// Relies on x, y and z lying one after another as floats, the layout Detour reads.
const float* Ptr(const Vector3& v) { return &v.x; }
Vector3 FromDt(const float* p) { return {p[0], p[1], p[2]}; }

}  // namespace

NavMeshData::~NavMeshData() { dtFreeNavMesh(mesh); }

NavigationWorld* NavigationWorld::Current() {
    Engine* e = Engine::currentOrNull();
    return e ? e->FindService<NavigationWorld>() : nullptr;
}

NavigationWorld::NavigationWorld(Engine& engine) : physics_(&engine.Service<PhysicsWorld>()) {
    physics_->beforeStep.Add({this, &NavigationWorld::Step});
}

NavigationWorld::~NavigationWorld() {
    // The physics world outlives this object, so its callback has to go. Crowd and query refer to
    // the mesh and are freed here, before the member `data_` lets go of it.
    physics_->beforeStep.Remove({this, &NavigationWorld::Step});
    dtFreeCrowd(crowd_);
    dtFreeNavMeshQuery(query_);
}

// ---- meshes ------------------------------------------------------------------------------------

void NavigationWorld::Use(NavMeshSurface& surface) {
    // Erasing first keeps a surface in the list once and moves it to the end: with A, B in use,
    // Use(A) gives B, A.
    std::erase(surfaces_, &surface);
    surfaces_.push_back(&surface);
    SetMesh(surface.data_);
}

void NavigationWorld::Unuse(NavMeshSurface& surface) {
    // Taking out a surface that is not last leaves the mesh alone; taking out the last falls back
    // to the one before it.
    bool wasCurrent = !surfaces_.empty() && surfaces_.back() == &surface;
    std::erase(surfaces_, &surface);
    if (wasCurrent) SetMesh(surfaces_.empty() ? nullptr : surfaces_.back()->data_);
}

void NavigationWorld::SetMesh(std::shared_ptr<NavMeshData> data) {
    if (data == data_) return;
    // Agents leave the old crowd and join the new one at their next step.
    for (auto& e : agents_) e.crowd = -1;
    // Both point into the old mesh, so they go before `data_` is replaced, which may free it.
    dtFreeCrowd(crowd_);
    dtFreeNavMeshQuery(query_);
    crowd_ = nullptr;
    query_ = nullptr;
    data_ = std::move(data);
    if (!data_) return;
    query_ = dtAllocNavMeshQuery();
    crowd_ = dtAllocCrowd();
    if (!query_ || dtStatusFailed(query_->init(data_->mesh, 2048)) || !crowd_ ||
        !crowd_->init(kMaxAgents, data_->settings.agentRadius * 2, data_->mesh)) {
        // After a failed setup no mesh is in use, and the agents wait with `crowd` at -1.
        Debug::LogError("NavMesh: the crowd could not be set up on the new mesh");
        dtFreeCrowd(crowd_);
        dtFreeNavMeshQuery(query_);
        crowd_ = nullptr;
        query_ = nullptr;
        data_.reset();
        return;
    }
    // Three rounds of velocity sampling instead of the crowd's five. Each round halves the sampling
    // radius round the best velocity so far, so the last two only fine-tune a course already chosen, at
    // the cost of two more rounds of samples.
    dtObstacleAvoidanceParams avoidance = *crowd_->getObstacleAvoidanceParams(0);
    avoidance.adaptiveDepth = 3;
    crowd_->setObstacleAvoidanceParams(0, &avoidance);
    for (auto& e : agents_)
        if (e.agent) Place(e, e.agent->transform()->position());
}

// Detour reports success with a zero `ref` when the box holds no polygon, so both are checked.
bool NavigationWorld::SnapWithin(Vector3 p, Vector3 halfExtents, dtPolyRef& ref, Vector3& out) const {
    if (!query_) return false;
    float nearest[3];
    ref = 0;
    if (dtStatusFailed(query_->findNearestPoly(Ptr(p), Ptr(halfExtents), &filter_, &ref, nearest)) || !ref)
        return false;
    out = FromDt(nearest);
    return true;
}

// Tries the smallest box first and stops at the first hit. With radius 2.5 and height 4 the half
// extents are (5, 8, 5), (20, 50, 20) and (100, 250, 100). Placing an agent uses just the first,
// so it is not pulled far away; destinations use all three.
bool NavigationWorld::Snap(Vector3 p, bool wide, dtPolyRef& ref, Vector3& out) const {
    if (!data_) return false;
    const float r = data_->settings.agentRadius, h = data_->settings.agentHeight;
    const Vector3 boxes[] = {{2 * r, 2 * h, 2 * r}, {8 * r, 50, 8 * r}, {40 * r, 250, 40 * r}};
    const int count = wide ? 3 : 1;
    for (int i = 0; i < count; ++i)
        if (SnapWithin(p, boxes[i], ref, out)) return true;
    return false;
}

// ---- agents ------------------------------------------------------------------------------------

dtCrowdAgentParams NavigationWorld::Params(const NavMeshAgent& a, bool avoid) const {
    // Reads `data_`, so a mesh must be in use. The speed set here is the full one; Brake lowers it
    // afterwards.
    dtCrowdAgentParams p{};
    p.radius = a.radius_ > 0 ? a.radius_ : data_->settings.agentRadius;
    p.height = a.height_ > 0 ? a.height_ : data_->settings.agentHeight;
    p.maxAcceleration = a.acceleration_;
    p.maxSpeed = a.speed_;
    p.collisionQueryRange = p.radius * kQueryRadii;
    p.pathOptimizationRange = p.radius * 30;
    p.separationWeight = 2;
    // The corridor's corners are string-pulled already and its topology is tidied twice a second; a
    // visibility ray along it at every step would cost more than the rest of the path upkeep.
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_TOPO | DT_CROWD_SEPARATION;
    if (avoid) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    return p;
}

// Agents keep an index, not a pointer, because the table may move when it grows.
void NavigationWorld::Register(NavMeshAgent& agent) {
    int slot;
    if (!freeAgents_.empty()) {
        slot = freeAgents_.back();
        freeAgents_.pop_back();
    } else {
        slot = static_cast<int>(agents_.size());
        agents_.emplace_back();
    }
    agents_[slot] = AgentEntry{};
    agents_[slot].agent = &agent;
    agent.slot_ = slot;
    if (crowd_) Place(agents_[slot], agent.transform()->position());
}

// The slot is emptied and reused rather than erased, so the other agents' indices stay right. A
// second call finds `slot_` at -1 and does nothing.
void NavigationWorld::Unregister(NavMeshAgent& agent) {
    if (agent.slot_ < 0) return;
    AgentEntry& e = agents_[agent.slot_];
    Remove(e);
    e = AgentEntry{};
    freeAgents_.push_back(agent.slot_);
    agent.slot_ = -1;
}

void NavigationWorld::Remove(AgentEntry& e) {
    if (e.crowd >= 0 && crowd_) crowd_->removeAgent(e.crowd);
    e.crowd = -1;
}

// Puts the agent into the crowd afresh, losing its old crowd velocity and path. The base offset is
// taken off for the search and added back for the object: with offset 1, an object at y 3 is
// looked up at y 2. On failure the entry stays off the mesh and Step tries again.
bool NavigationWorld::Place(AgentEntry& e, Vector3 position) {
    Remove(e);
    NavMeshAgent& a = *e.agent;
    dtPolyRef ref;
    Vector3 onMesh;
    if (!Snap(position - Vector3{0, a.baseOffset_, 0}, false, ref, onMesh)) return false;
    dtCrowdAgentParams params = Params(a, e.avoiding);
    e.crowd = crowd_->addAgent(Ptr(onMesh), &params);
    if (e.crowd < 0) {
        Debug::LogError("NavMeshAgent '{}': the crowd is full ({} agents)", a.gameObject()->name(),
                        kMaxAgents);
        return false;
    }
    e.paramsDirty = false;
    e.arrived = false;
    if (a.updatePosition_) {
        Vector3 placed = onMesh + Vector3{0, a.baseOffset_, 0};
        a.transform()->SetPosition(placed);
        // Step compares the object's position with `written` to notice moves made by other code,
        // so it must match what was set here.
        e.written = placed;
    } else {
        e.written = a.transform()->position();
    }
    // A new crowd agent has no target. This request is what resumes the journey after a mesh swap,
    // a re-enable or a long outside move.
    if (a.hasDestination_ && !a.isStopped_) RequestDestination(a);
    return true;
}

const dtCrowdAgent* NavigationWorld::CrowdAgent(const NavMeshAgent& agent) const {
    if (agent.slot_ < 0 || !crowd_) return nullptr;
    int idx = agents_[agent.slot_].crowd;
    return idx >= 0 ? crowd_->getAgent(idx) : nullptr;
}

bool NavigationWorld::RequestDestination(NavMeshAgent& agent) {
    if (agent.slot_ < 0 || !crowd_) return false;
    AgentEntry& e = agents_[agent.slot_];
    if (e.crowd < 0) return false;
    dtPolyRef ref;
    Vector3 goal;
    if (!Snap(agent.destination_, true, ref, goal)) return false;
    e.arrived = false;
    // A stopped agent has its goal checked but not requested; SetIsStopped(false) requests it.
    if (agent.isStopped_) return true;
    return crowd_->requestMoveTarget(e.crowd, ref, Ptr(goal));
}

void NavigationWorld::StopMoving(NavMeshAgent& agent) {
    if (agent.slot_ < 0 || !crowd_) return;
    AgentEntry& e = agents_[agent.slot_];
    // Without a target the crowd's desired velocity is zero, so the agent slows within its
    // acceleration instead of halting at once. The stored destination is untouched.
    if (e.crowd >= 0) crowd_->resetMoveTarget(e.crowd);
}

bool NavigationWorld::Warp(NavMeshAgent& agent, Vector3 position) {
    if (agent.slot_ < 0 || !crowd_) return false;
    AgentEntry& e = agents_[agent.slot_];
    // Cleared before Place, which would otherwise request the old destination again. It is dropped
    // even when no mesh point is found.
    agent.hasDestination_ = false;
    return Place(e, position);
}

void NavigationWorld::ParamsChanged(NavMeshAgent& agent) {
    // Only marked here; Step sends the parameters, so several setters between two steps cost one
    // update.
    if (agent.slot_ >= 0) agents_[agent.slot_].paramsDirty = true;
}

// ---- stepping ----------------------------------------------------------------------------------

// The crowd slows an agent only within two radii of its goal, too late for a fast vehicle to stop
// there: its speed is held to what its acceleration can still brake over the straight way left to its
// stopping distance.
void NavigationWorld::Brake(AgentEntry& e) {
    dtCrowdAgent* ag = crowd_->getEditableAgent(e.crowd);
    const float speed = e.agent->speed_;
    float allowed = speed;
    if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
        // Aiming half a unit past the stopping point lets it get there rather than creep up on it.
        const float left =
            std::sqrt(dtVdist2DSqr(ag->npos, ag->targetPos)) - e.agent->stoppingDistance_ + 0.5f;
        // Braking at a over distance d allows a speed of sqrt(2 * a * d). With acceleration 8,
        // stopping distance 0 and 1.5 units to go, `left` is 2 and the limit sqrt(32), about 5.7,
        // so a speed of 10 is cut to that. Past the aiming point `left` is clamped to 0.
        allowed = std::min(speed, std::sqrt(2 * e.agent->acceleration_ * std::max(0.0f, left)));
    }
    // Written on every step from the agent's own speed, so an earlier limit does not linger.
    ag->params.maxSpeed = allowed;
}

bool NavigationWorld::OthersNear(const AgentEntry& e) const {
    const dtCrowdAgent* self = crowd_->getAgent(e.crowd);
    for (const auto& o : agents_) {
        if (&o == &e || !o.agent || o.crowd < 0) continue;
        const dtCrowdAgent* other = crowd_->getAgent(o.crowd);
        // With both radii at 2.5 the reach is 4 * 2.5 + 2.5 = 12.5 units, measured flat, ignoring
        // height.
        const float reach = self->params.collisionQueryRange + other->params.radius;
        if (dtVdist2DSqr(self->npos, other->npos) < reach * reach) return true;
    }
    return false;
}

void NavigationWorld::Step(float dt) {
    // Rebuilding replaces the crowd through Use, so it comes before `crowd_` is tested and the
    // agents are visited.
    if (!surfaces_.empty() && surfaces_.back()->MovedSinceBuild()) surfaces_.back()->BuildNavMesh();
    if (!crowd_) return;
    for (auto& e : agents_) {
        if (!e.agent) continue;
        NavMeshAgent& a = *e.agent;
        Vector3 now = a.transform()->position();
        if (e.crowd < 0) {
            // A waiting agent tries to join at each step; once placed, it already has its
            // parameters and takes part in this step's update.
            Place(e, now);
            continue;
        }
        const bool avoid = OthersNear(e);
        if (e.paramsDirty || avoid != e.avoiding) {
            e.avoiding = avoid;
            dtCrowdAgentParams params = Params(a, avoid);
            crowd_->updateAgentParameters(e.crowd, &params);
            e.paramsDirty = false;
        }
        // Must follow the parameter update, which puts the full speed back.
        Brake(e);
        // Code moved the object (a scripted circle, a network snap): a short move slides the agent along
        // the mesh (as far as it goes), a longer one places it anew.
        if (a.updatePosition_ && now != e.written) {
            dtCrowdAgent* ag = crowd_->getEditableAgent(e.crowd);
            Vector3 target = now - Vector3{0, a.baseOffset_, 0};
            Vector3 step = target - FromDt(ag->npos);
            const float shortMove = ag->params.radius;
            // Only the flat distance counts. With radius 2.5 the limit is 6.25 squared: a move of
            // (1, 0, 2) gives 5 and slides, one of (3, 0, 0) gives 9 and is placed anew.
            if (step.x * step.x + step.z * step.z < shortMove * shortMove &&
                ag->corridor.movePosition(Ptr(target), query_, &filter_)) {
                dtVcopy(ag->npos, ag->corridor.getPos());
                e.written = now;
            } else {
                Place(e, now);
            }
        }
    }
    // Every agent's input is in place before this one update, and results are read only after it.
    crowd_->update(dt, nullptr);
    for (auto& e : agents_)
        if (e.agent && e.crowd >= 0) Follow(e, dt);
}

void NavigationWorld::Follow(AgentEntry& e, float dt) {
    NavMeshAgent& a = *e.agent;
    const dtCrowdAgent* ag = crowd_->getAgent(e.crowd);
    Transform& t = *a.transform();
    if (a.updatePosition_) {
        Vector3 p = FromDt(ag->npos) + Vector3{0, a.baseOffset_, 0};
        t.SetPosition(p);
        e.written = p;
    }
    if (a.updateRotation_) {
        Vector3 v = FromDt(ag->vel);
        // Below 0.01 units/s the direction means little, so the object keeps its heading.
        if (v.x * v.x + v.z * v.z > 1e-4f) {
            // Yaw 0 looks along +z, hence x before z: a velocity of (1, 0, 0) gives 90 degrees.
            float wanted = std::atan2(v.x, v.z) * Mathf::Rad2Deg;
            float current = t.yaw();
            float turned = Mathf::MoveTowardsAngle(current, wanted, a.angularSpeed_ * dt);
            // Only the yaw difference is applied, on top of the present rotation, so any tilt is
            // kept. At 120 degrees/s and a 0.02 s step it is at most 2.4 degrees.
            t.SetRotation(Quaternion::AngleAxis(Mathf::DeltaAngle(current, turned), Vector3::up()) *
                          t.rotation());
        }
    }
    // Uses the distance along the path, where Brake uses the straight line. `arrived` stays set
    // until a new request or placement; a stopping distance of 0 leaves the stop to the crowd.
    if (a.hasDestination_ && !a.isStopped_ && !e.arrived && a.stoppingDistance_ > 0 &&
        ag->targetState == DT_CROWDAGENT_TARGET_VALID && a.remainingDistance() <= a.stoppingDistance_) {
        crowd_->resetMoveTarget(e.crowd);
        e.arrived = true;
    }
}
