#pragma once
// The navigation state of one engine: the mesh in use, its query object and the crowd that moves the
// agents. Internal to platform/navigation. An engine service, made on first use and destroyed with its
// engine; it steps the crowd at the start of each physics step of the same engine.
#include "NavMesh.h"
#include "platform/core/Engine.h"
#include "platform/math/Vector.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <memory>
#include <vector>

class GameObject;
class NavMeshAgent;
class NavMeshSurface;
class PhysicsWorld;

struct NavMeshData {
    NavMeshData() = default;
    ~NavMeshData();
    NavMeshData(const NavMeshData&) = delete;
    NavMeshData& operator=(const NavMeshData&) = delete;

    dtNavMesh* mesh = nullptr;
    NavMeshBuildSettings settings;
    int polygons = 0;
};

// Builds mesh data from the static colliders under `root`; null (one error line) on failure.
std::shared_ptr<NavMeshData> BuildNavMeshData(GameObject& root, const NavMeshBuildSettings& settings);

class NavigationWorld {
public:
    // The navigation state of the current engine if one was made, else null.
    static NavigationWorld* Current();

    // Gets the engine's physics world first, so that the world is made before and destroyed after this.
    explicit NavigationWorld(Engine& engine);
    ~NavigationWorld();
    NavigationWorld(const NavigationWorld&) = delete;
    NavigationWorld& operator=(const NavigationWorld&) = delete;

    void Use(NavMeshSurface& surface);
    void Unuse(NavMeshSurface& surface);
    bool hasMesh() const { return data_ != nullptr; }
    const NavMeshBuildSettings& settings() const { return data_->settings; }
    dtNavMeshQuery* query() const { return query_; }
    const dtQueryFilter& filter() const { return filter_; }

    // The mesh point nearest `p`, searched in boxes that grow from about an agent's size to a wide one
    // (`wide`), or just within `halfExtents` when given.
    bool Snap(Vector3 p, bool wide, dtPolyRef& ref, Vector3& out) const;
    bool SnapWithin(Vector3 p, Vector3 halfExtents, dtPolyRef& ref, Vector3& out) const;

    void Register(NavMeshAgent& agent);
    void Unregister(NavMeshAgent& agent);
    void Step(float dt);

    // Agent operations (the agent must be registered).
    bool RequestDestination(NavMeshAgent& agent);
    void StopMoving(NavMeshAgent& agent);
    bool Warp(NavMeshAgent& agent, Vector3 position);
    void ParamsChanged(NavMeshAgent& agent);
    const dtCrowdAgent* CrowdAgent(const NavMeshAgent& agent) const;

private:
    struct AgentEntry {
        NavMeshAgent* agent = nullptr;  // null: free slot
        int crowd = -1;                 // index in the crowd, -1 while not on a mesh
        Vector3 written;                // the position this world last gave the object
        bool paramsDirty = true;
        bool arrived = false;  // stopped within the stopping distance
        // Steering round other agents, which the crowd does only while one is near: sampling velocities
        // costs more than the rest of an agent's step, and alone an agent follows its path exactly.
        bool avoiding = false;
    };

    void SetMesh(std::shared_ptr<NavMeshData> data);
    dtCrowdAgentParams Params(const NavMeshAgent& agent, bool avoid) const;
    bool OthersNear(const AgentEntry& e) const;
    void Brake(AgentEntry& e);
    bool Place(AgentEntry& e, Vector3 position);
    void Remove(AgentEntry& e);
    void Follow(AgentEntry& e, float dt);

    PhysicsWorld* physics_;
    std::vector<NavMeshSurface*> surfaces_;  // in use order; the last one's mesh is in use
    std::shared_ptr<NavMeshData> data_;
    dtNavMeshQuery* query_ = nullptr;
    dtCrowd* crowd_ = nullptr;
    dtQueryFilter filter_;
    std::vector<AgentEntry> agents_;
    std::vector<int> freeAgents_;
};
