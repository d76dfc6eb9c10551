/*
 * Turns the static colliders under an object into a Detour navigation mesh and answers position,
 * path and random-point queries on the mesh in use. A build gathers world triangles marked as
 * walkable or blocking, looks for a mesh made from equal input in a process-wide cache, and
 * otherwise runs the Recast stages in order and packs the result as a single Detour tile.
 * NavMesh::Build gets there through a NavMeshSurface, which holds the mesh. The queries build
 * nothing: they snap their input to the mesh of the current engine's NavigationWorld and return
 * false when it has none.
 */
#include "NavMesh.h"

#include "NavMeshSurface.h"
#include "NavigationWorld.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/math/Mathf.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>

namespace {

// Detour's own limit (DT_VERTS_PER_POLYGON); dtCreateNavMeshData refuses polygons with more
// vertices.
constexpr int kVertsPerPoly = 6;
// Bounds both the polygons and the corners of one path, and so the size of the stack arrays in
// CalculatePath.
constexpr int kMaxPathPolys = 512;
constexpr unsigned short kWalkFlag = 1;
static_assert(sizeof(Vector3) == 3 * sizeof(float),
              "vectors are handed to Recast and Detour as float triples");

// Triangle t uses indices 3t to 3t + 2 and areas[t], so areas must stay exactly a third as long as
// indices. Recast reads the arrays in parallel and the cache compares them element by element.
struct Geometry {
    std::vector<Vector3> vertices;
    std::vector<int> indices;
    std::vector<unsigned char> areas;  // per triangle
    bool anyWalkable = false;
};

// Static colliders of active objects under `root`; walkable ground from the walkable layers.
Geometry Gather(GameObject& root, const NavMeshBuildSettings& s) {
    Geometry g;
    // A normal's y is the cosine of its slope, so the slope limit becomes one comparison: 45
    // degrees gives about 0.707, and a 30 degree ramp (0.866) passes.
    const float minUp = std::cos(s.agentMaxSlope * Mathf::Deg2Rad);
    for (Collider* c : root.GetComponentsInChildren<Collider>()) {
        // Enabled rather than live: the surface may wake before the colliders of its own tree.
        if (!c->enabled() || c->isTrigger() || c->GetComponentInParent<Rigidbody>()) continue;
        const size_t firstTriangle = g.indices.size() / 3;
        c->AppendWorldTriangles(g.vertices, g.indices);
        int layer = c->gameObject()->layer();
        // The range test comes first because shifting a 32-bit value by a negative amount or by 32
        // or more is undefined.
        bool walkableLayer = layer >= 0 && layer < 32 && (s.walkableLayers & (1u << layer)) != 0;
        for (size_t t = firstTriangle; t < g.indices.size() / 3; ++t) {
            // Blocking triangles are kept with the null area rather than left out, since they must
            // still be rasterised to cut into the walkable ground around them.
            unsigned char area = RC_NULL_AREA;
            if (walkableLayer) {
                Vector3 a = g.vertices[g.indices[3 * t]], b = g.vertices[g.indices[3 * t + 1]],
                        cc = g.vertices[g.indices[3 * t + 2]];
                Vector3 n = Vector3::Cross(b - a, cc - a).normalized();
                // The sign of y counts, so undersides, and floors wound the other way, stay
                // blocking. A slope exactly at the limit does too.
                if (n.y > minUp) {
                    area = RC_WALKABLE_AREA;
                    g.anyWalkable = true;
                }
            }
            g.areas.push_back(area);
        }
    }
    return g;
}

// Frees a Recast object on every way out of the build, early failures included. A failed
// allocation leaves p null, which Recast's free functions accept. Copying is deleted because two
// owners would free the same object twice.
template <class T, void (*Free)(T*)>
struct Owned {
    T* p;
    explicit Owned(T* value) : p(value) {}
    ~Owned() { Free(p); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    explicit operator bool() const { return p != nullptr; }
};

// Exact comparison, with no tolerance. A field added to NavMeshBuildSettings must be added here as
// well, or the cache would hand out a mesh built with a different value of it.
bool SameSettings(const NavMeshBuildSettings& a, const NavMeshBuildSettings& b) {
    return a.agentRadius == b.agentRadius && a.agentHeight == b.agentHeight &&
           a.agentMaxClimb == b.agentMaxClimb && a.agentMaxSlope == b.agentMaxSlope &&
           a.cellSize == b.cellSize && a.cellHeight == b.cellHeight && a.walkableLayers == b.walkableLayers &&
           a.minRegionArea == b.minRegionArea && a.mergeRegionArea == b.mergeRegionArea &&
           a.maxEdgeLength == b.maxEdgeLength && a.maxSimplificationError == b.maxSimplificationError;
}

// Meshes built lately, by the exact geometry and settings they came from. A battlefield played again
// (or one opened in a second engine) takes its mesh from here instead of voxelising the level anew; the
// meshes are never changed after their build, so engines may share them.
class MeshCache {
public:
    std::shared_ptr<NavMeshData> Find(const Geometry& g, const NavMeshBuildSettings& s) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            // Settings go first because they are cheap to compare; the full vertex and index
            // arrays are compared only once those match.
            if (!SameSettings(it->settings, s) || it->geometry.vertices != g.vertices ||
                it->geometry.indices != g.indices || it->geometry.areas != g.areas)
                continue;
            // Splicing moves the node without copying its geometry, and marks the entry as the
            // last to be evicted.
            entries_.splice(entries_.begin(), entries_, it);
            return entries_.front().data;
        }
        return nullptr;
    }
    // Does not look for an equal entry: two engines that both missed may each add one, and Find
    // then returns the newer until it is evicted.
    void Add(const Geometry& g, const NavMeshBuildSettings& s, std::shared_ptr<NavMeshData> data) {
        std::lock_guard lock(mutex_);
        entries_.push_front({g, s, std::move(data)});
        // A seventh entry pushes out the least recently used one. A surface still holding that
        // mesh keeps it alive through its own shared pointer.
        if (entries_.size() > kCapacity) entries_.pop_back();
    }

private:
    static constexpr size_t kCapacity = 6;
    struct Entry {
        Geometry geometry;
        NavMeshBuildSettings settings;
        std::shared_ptr<NavMeshData> data;
    };
    std::mutex mutex_;
    std::list<Entry> entries_;  // most recently used first
};

// One cache for the whole process, made on first use; the language makes that initialisation
// thread-safe, and the cache's mutex guards the calls after it.
MeshCache& Cache() {
    static MeshCache cache;
    return cache;
}

// Folds "no navigation world yet" and "a world without a mesh" into null, so the queries below
// have one thing to test.
NavigationWorld* CurrentMesh() {
    NavigationWorld* w = NavigationWorld::Current();
    return w && w->hasMesh() ? w : nullptr;
}

}  // namespace

// Each stage feeds the next, so the first failure ends the build and the Owned holders free what
// was made so far. Only a finished mesh enters the cache; a failed build is run again in full the
// next time.
std::shared_ptr<NavMeshData> BuildNavMeshData(GameObject& root, const NavMeshBuildSettings& s) {
    Geometry g = Gather(root, s);
    if (!g.anyWalkable) {
        Debug::LogError("NavMesh: no walkable ground under '{}'", root.name());
        return nullptr;
    }
    if (auto cached = Cache().Find(g, s)) return cached;
    auto fail = [&](const char* stage) {
        Debug::LogError("NavMesh: building the mesh of '{}' failed at {}", root.name(), stage);
        return nullptr;
    };

    rcConfig cfg{};
    // With the default agent radius of 2.5 a cell is 1.25 wide. The lower bounds here and on the
    // cell height keep the divisions below away from zero when the settings hold zeros.
    cfg.cs = s.cellSize > 0 ? s.cellSize : std::max(0.05f, s.agentRadius / 2);
    cfg.ch = std::max(0.01f, s.cellHeight);
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Recast counts in cells. Height and radius round up and climb rounds down, so rounding never
    // lets an agent through where it would not fit. With the defaults, 4.0 / 0.2 gives 20 cells,
    // 0.9 / 0.2 gives 4 (a step of 0.8) and 2.5 / 1.25 gives 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = s.maxSimplificationError;
    cfg.minRegionArea = static_cast<int>(s.minRegionArea);
    cfg.mergeRegionArea = static_cast<int>(s.mergeRegionArea);
    cfg.maxVertsPerPoly = kVertsPerPoly;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    const int nverts = static_cast<int>(g.vertices.size());
    const int ntris = static_cast<int>(g.indices.size() / 3);
    // At least one vertex exists, because the walkable check above has passed.
    const float* verts = &g.vertices[0].x;
    rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
    // The cache key must be the geometry as Gather returned it, since that is what Find is given.
    // Storing the shifted vertices would make every later lookup miss.
    const Geometry gathered = g;
    // Recast gives a flat surface the top of the cell above it; lowered by (almost) one cell, a floor at
    // y = 0 comes out at y = 0.
    for (Vector3& v : g.vertices) v.y -= cfg.ch * 0.99f;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    // False turns off Recast's own logging and timing; failures are reported through fail instead.
    rcContext ctx(false);
    Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
    if (!solid ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("the height field");
    if (!rcRasterizeTriangles(&ctx, verts, nverts, g.indices.data(), g.areas.data(), ntris, *solid,
                              cfg.walkableClimb))
        return fail("rasterising");
    // These filters must run before the compact field is built from the walkable spans. The first
    // makes low obstacles within the climb walkable, the second drops spans beside a larger fall,
    // and the third drops those without headroom.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        return fail("the compact height field");
    // Erosion comes before the distance field and regions so that both see only ground where the
    // agent's centre may stand.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return fail("eroding by the agent radius");
    if (!rcBuildDistanceField(&ctx, *chf)) return fail("the distance field");
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("regions");
    Owned<rcContourSet, rcFreeContourSet> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours))
        return fail("contours");
    Owned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *pmesh)) return fail("polygons");
    Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return fail("the detail mesh");
    // Recast does not treat an empty result as an error, for example when every floor is narrower
    // than the agent, so it gets its own message.
    if (pmesh->npolys == 0) {
        Debug::LogError("NavMesh: no walkable area is left under '{}' once kept {} away from obstacles",
                        root.name(), s.agentRadius);
        return nullptr;
    }
    // Polygons refer to vertices by 16-bit index, with 0xffff reserved.
    if (pmesh->nverts >= 0xffff) return fail("too many vertices for one tile (use a larger cell size)");
    // A Detour query filter passes only polygons sharing a flag with its include mask, so one left
    // at 0 can never be entered.
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // World units here, unlike the cell counts given to Recast.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* navData = nullptr;
    int navSize = 0;
    if (!dtCreateNavMeshData(&params, &navData, &navSize)) return fail("the Detour data");
    auto data = std::make_shared<NavMeshData>();
    data->mesh = dtAllocNavMesh();
    // DT_TILE_FREE_DATA hands navData to the mesh, which frees it with its tile. Without a mesh
    // nobody has taken it, so it is freed here.
    if (!data->mesh || dtStatusFailed(data->mesh->init(navData, navSize, DT_TILE_FREE_DATA))) {
        if (!data->mesh) dtFree(navData);
        return fail("the Detour mesh");
    }
    data->settings = s;
    data->polygons = pmesh->npolys;
    Cache().Add(gathered, s, data);
    return data;
}

NavMeshSurface* NavMesh::Build(GameObject& root, const NavMeshBuildSettings& settings) {
    auto* surface = root.AddComponent<NavMeshSurface>(settings);
    // A live surface has tried already (and logged why it failed); one that has not woken yet builds now.
    if (!surface->built() && (surface->isActiveAndEnabled() || !surface->BuildNavMesh())) {
        Object::DestroyImmediate(surface);
        return nullptr;
    }
    return surface;
}

bool NavMesh::HasMesh() { return CurrentMesh() != nullptr; }

bool NavMesh::SamplePosition(Vector3 sourcePosition, NavMeshHit& hit, float maxDistance) {
    hit = {};
    NavigationWorld* w = CurrentMesh();
    // Written as a negation so that NaN is refused along with negative distances.
    if (!w || !(maxDistance >= 0)) return false;
    dtPolyRef ref;
    Vector3 p;
    if (!w->SnapWithin(sourcePosition, {maxDistance, maxDistance, maxDistance}, ref, p)) return false;
    float d = Vector3::Distance(p, sourcePosition);
    // The search covers a box, whose corners reach beyond the distance asked for: with 5, a point
    // 4 away on both x and z lies in the box but is about 5.66 away.
    if (d > maxDistance) return false;
    hit.position = p;
    hit.distance = d;
    hit.hit = true;
    return true;
}

bool NavMesh::CalculatePath(Vector3 source, Vector3 target, NavMeshPath& path) {
    // Cleared first, so every false return leaves no corners and the status PathInvalid.
    path = {};
    NavigationWorld* w = CurrentMesh();
    if (!w) return false;
    dtPolyRef startRef, endRef;
    Vector3 start, end;
    if (!w->Snap(source, false, startRef, start) || !w->Snap(target, false, endRef, end)) return false;
    dtNavMeshQuery& q = *w->query();
    dtPolyRef polys[kMaxPathPolys];
    int npolys = 0;
    dtStatus status =
        q.findPath(startRef, endRef, &start.x, &end.x, &w->filter(), polys, &npolys, kMaxPathPolys);
    if (dtStatusFailed(status) || npolys == 0) return false;
    Vector3 goal = end;
    // Checking the last polygon also catches a route longer than kMaxPathPolys, which Detour cuts
    // short; it is then reported as partial.
    bool complete = polys[npolys - 1] == endRef && !dtStatusDetail(status, DT_PARTIAL_RESULT);
    // A partial route ends in a polygon that does not hold the target, so the goal is pulled to
    // that polygon's nearest point.
    if (!complete) q.closestPointOnPoly(polys[npolys - 1], &end.x, &goal.x, nullptr);
    Vector3 corners[kMaxPathPolys];
    int ncorners = 0;
    if (dtStatusFailed(q.findStraightPath(&start.x, &goal.x, polys, npolys, &corners[0].x, nullptr, nullptr,
                                          &ncorners, kMaxPathPolys)))
        return false;
    path.corners.assign(corners, corners + ncorners);
    path.status = complete ? NavMeshPathStatus::PathComplete : NavMeshPathStatus::PathPartial;
    return true;
}

// A partial path counts as unreachable, although CalculatePath returns true for it.
bool NavMesh::IsReachable(Vector3 source, Vector3 target) {
    NavMeshPath path;
    return CalculatePath(source, target, path) && path.status == NavMeshPathStatus::PathComplete;
}

bool NavMesh::FindRandomPointAround(Vector3 center, float radius, Vector3& result) {
    NavigationWorld* w = CurrentMesh();
    if (!w || !(radius > 0)) return false;
    dtPolyRef startRef;
    Vector3 start;
    if (!w->Snap(center, true, startRef, start)) return false;
    // Detour wants [0, 1); Random gives [0, 1].
    auto frand = [] { return std::min(Random::value(), 0.99999f); };
    // Detour picks among polygons the circle touches, and a point on a large one may lie well
    // outside it, so points too far away are drawn again. After 16 misses the call fails and
    // result is left untouched. Each try draws more numbers from Random.
    for (int attempt = 0; attempt < 16; ++attempt) {
        dtPolyRef ref;
        Vector3 p;
        if (dtStatusFailed(w->query()->findRandomPointAroundCircle(startRef, &start.x, radius, &w->filter(),
                                                                   frand, &ref, &p.x)))
            return false;
        if (Vector3::Distance(p, start) <= radius) {
            result = p;
            return true;
        }
    }
    return false;
}
