#pragma once
// The navigation mesh of the current engine, built by Recast from a battlefield's colliders and
// searched by Detour. A battlefield carries a NavMeshSurface on its root (or calls NavMesh::Build on
// it); the mesh lives as long as that component. One mesh is in use per engine: the newest built.
//
// Geometry: the static colliders (no Rigidbody, not triggers) of active objects under the root.
// Colliders on the walkable layers ("Floor" by default) give walkable ground; every other static
// collider — walls, obstacles — blocks, and the walkable area keeps `agentRadius` away from it.
#include "platform/core/Layers.h"
#include "platform/math/Vector.h"

#include <cstdint>
#include <vector>

class GameObject;
class NavMeshSurface;

struct NavMeshBuildSettings {
    float agentRadius = 2.5f;     // world units; the walkable area keeps this far from blocking geometry
    float agentHeight = 4.0f;     // world units of clearance needed above walkable ground
    float agentMaxClimb = 0.9f;   // world units: steps up to this height are walkable
    float agentMaxSlope = 45.0f;  // degrees
    float cellSize = 0.0f;        // world units of the voxel grid; 0: agentRadius / 2
    float cellHeight = 0.2f;      // world units
    uint32_t walkableLayers = LayerMask::GetMask({"Floor"});
    float minRegionArea = 64.0f;          // square cells: smaller islands of walkable area are dropped
    float mergeRegionArea = 400.0f;       // square cells: regions smaller than this merge with neighbours
    float maxEdgeLength = 40.0f;          // world units
    float maxSimplificationError = 1.3f;  // cells
};

struct NavMeshHit {
    Vector3 position;    // nearest point on the mesh
    float distance = 0;  // world units from the point asked about
    bool hit = false;
};

enum class NavMeshPathStatus { PathComplete, PathPartial, PathInvalid };

struct NavMeshPath {
    std::vector<Vector3> corners;  // from the start to the end (or the nearest reachable point)
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
};

struct NavMesh {
    // Builds a mesh from the colliders under `root` and keeps it on a NavMeshSurface added to `root`.
    // Null (and one error line) when there is no walkable geometry or the build fails.
    static NavMeshSurface* Build(GameObject& root, const NavMeshBuildSettings& settings = {});

    // A mesh is in use.
    static bool HasMesh();

    // Nearest point of the mesh within `maxDistance` world units of `sourcePosition`.
    static bool SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance);
    // Path along the mesh; false when either end is off the mesh. A target that cannot be reached
    // gives a partial path to the reachable point nearest to it.
    static bool CalculatePath(Vector3 source, Vector3 target, NavMeshPath& path);
    // A complete path exists between the two points (each snapped to the mesh within a few agent radii).
    static bool IsReachable(Vector3 source, Vector3 target);
    // A random point of the mesh connected to the one nearest `center`, at most `radius` world units
    // away from it; uses Random, so it is deterministic for a seed.
    static bool FindRandomPointAround(Vector3 center, float radius, Vector3& result);
};
