/*
 * Loads the game's arena content and checks that each battlefield is built the way the battle code
 * needs it: one anchor, spawn points, waypoints, solid geometry and a connected nav mesh. The
 * content is read once for each suite into shared static state; every test then gets its own
 * engine and loads the scene named by its parameter. The checks look objects up through global
 * queries, so they depend on that scene being loaded first. The last test goes the other way: it
 * builds a faulty arena from JSON and expects the content check to report its faults.
 */
#include "battle/content/ArenaContent.h"
#include "battle/content/Content.h"
#include "battle/content/ContentCheck.h"
#include "battle/match/SpawnPointsManager.h"

#include "platform/core/Runtime.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshSurface.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace GamePlay;

namespace {

// The limits are inclusive on both ends, so equal values demand an exact number: the tutorial's 3
// and 3 mean exactly three spawn points.
struct ArenaCase {
    std::string scene;
    int minSpawnPoints;
    int maxSpawnPoints;
    float minAcross, maxAcross;  // world units, both ways
};

class ArenaContentTest : public ::testing::TestWithParam<ArenaCase> {
protected:
    // Runs once before the first test of a suite, not once per scene. The derived DamTest is a
    // suite of its own and so loads the content again.
    static void SetUpTestSuite() {
        LogCapture log;
        loaded = LoadContent(DefaultContentDirectory());
        errors = log.CountContaining("");
    }

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the bodies can rely on a
        // loaded scene.
        ASSERT_TRUE(loaded);
        ASSERT_TRUE(engine.LoadSceneNow(GetParam().scene));
    }

    // Keeps the manager's order, so an index in a failure message is the index in `spawnPoints`.
    // The lookup is not checked, so the scene must contain a manager.
    static std::vector<Vector3> SpawnPositions() {
        std::vector<Vector3> out;
        for (Transform* t : FindObjectOfType<SpawnPointsManager>()->spawnPoints) out.push_back(t->position());
        return out;
    }

    static inline bool loaded = false;
    static inline int errors = 0;
    Engine engine;
};

TEST(ContentLoad, TheRealContentLoadsWithoutAFault) {
    LogCapture log;
    EXPECT_TRUE(LoadContent(DefaultContentDirectory()));
    EXPECT_EQ(log.CountContaining(""), 0) << (log.Lines().empty() ? "" : log.Lines().front().text);
    const LoadedContent& c = GetLoadedContent();
    // These numbers are tied to the content on disk: adding an arena, a robot or a file means
    // changing them here too.
    EXPECT_EQ(c.arenas.size(), 5u);
    EXPECT_EQ(c.robots.size(), 4u);
    EXPECT_EQ(c.files, 13);
    for (const char* scene : {"Map0", "Map1", "Map2", "Map3", "MapTutorial"})
        EXPECT_TRUE(SceneManager::HasScene(scene));
}

TEST_P(ArenaContentTest, EverythingHangsFromTheOneAnchor) {
    Scene* scene = SceneManager::GetSceneByName(GetParam().scene);
    ASSERT_NE(scene, nullptr);
    const auto anchors = GameObject::FindGameObjectsWithTag("Anchor");
    ASSERT_EQ(anchors.size(), 1u);
    const auto roots = scene->GetRootGameObjects();
    ASSERT_EQ(roots.size(), 1u);
    // The only tagged object is also the only root, so everything in the scene is a descendant of
    // the anchor and moves along with it.
    EXPECT_EQ(roots.front(), anchors.front());
    EXPECT_NE(anchors.front()->GetComponent<NavMeshSurface>(), nullptr);
}

TEST_P(ArenaContentTest, HasSpawnPointsWaypointsFloorWallsAndObstacles) {
    const auto managers = GameObject::FindObjectsOfType<SpawnPointsManager>();
    ASSERT_EQ(managers.size(), 1u);
    const int spawns = static_cast<int>(managers.front()->spawnPoints.size());
    EXPECT_GE(spawns, GetParam().minSpawnPoints);
    EXPECT_LE(spawns, GetParam().maxSpawnPoints);
    // The names must follow the list order: entry 0 is "SpawnPoint_0", entry 1 "SpawnPoint_1" and
    // so on.
    for (int i = 0; i < spawns; ++i)
        EXPECT_EQ(managers.front()->spawnPoints[static_cast<size_t>(i)]->gameObject()->name(),
                  "SpawnPoint_" + std::to_string(i));
    EXPECT_GE(GameObject::FindGameObjectsWithTag("waypoint").size(), 12u);

    int floors = 0, walls = 0, obstacles = 0;
    for (Collider* c : GameObject::FindObjectsOfType<Collider>()) {
        const GameObject* go = c->gameObject();
        // Each comparison adds 1 when true and 0 otherwise.
        floors += go->layer() == LayerMask::NameToLayer("Floor");
        // A wall needs both the tag and the layer. The tag alone would not do, since an object on
        // the obstacle layer may carry the "Wall" tag as well, like the rock in the faulty arena
        // below.
        walls += go->CompareTag("Wall") && go->layer() == LayerMask::NameToLayer("Wall");
        obstacles += go->layer() == LayerMask::NameToLayer("Obstacle");
        EXPECT_EQ(c->attachedRigidbody(), nullptr) << go->name() << " is level geometry";
    }
    EXPECT_GE(floors, 1);
    EXPECT_GE(walls, 3);
    EXPECT_GE(obstacles, 5);
    // Every solid thing is drawn too.
    for (Collider* c : GameObject::FindObjectsOfType<Collider>())
        EXPECT_NE(c->GetComponent<MeshRenderer>(), nullptr);
}

// A robot crosses a battlefield in a few seconds at 36 units/s; a shot reaches 60.
TEST_P(ArenaContentTest, IsAFewHundredUnitsAcross) {
    // The box starts inside out, so the first vertex replaces both corners. With no floor at all
    // the extents stay negative and fail the lower limit.
    Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (Collider* c : GameObject::FindObjectsOfType<Collider>()) {
        if (c->gameObject()->layer() != LayerMask::NameToLayer("Floor")) continue;
        std::vector<Vector3> vertices;
        std::vector<int> indices;
        c->AppendWorldTriangles(vertices, indices);
        for (auto& v : vertices) lo = Vector3::Min(lo, v), hi = Vector3::Max(hi, v);
    }
    // Only x and z are measured, and over all floor pieces together, so a floor made of several
    // parts counts as one area.
    for (float across : {hi.x - lo.x, hi.z - lo.z}) {
        EXPECT_GE(across, GetParam().minAcross);
        EXPECT_LE(across, GetParam().maxAcross);
    }
}

TEST_P(ArenaContentTest, ObstaclesBlockTheLineOfSightAtGroundLevel) {
    // The sight of a robot runs from its position, on the ground: every obstacle must stop such a ray.
    const uint32_t sight = LayerMask::GetMask({"Wall", "Obstacle"});
    int checked = 0;
    for (Collider* c : GameObject::FindObjectsOfType<Collider>()) {
        if (c->gameObject()->layer() != LayerMask::NameToLayer("Obstacle")) continue;
        std::vector<Vector3> vertices;
        std::vector<int> indices;
        c->AppendWorldTriangles(vertices, indices);
        // Starting from a real vertex avoids extreme start values but needs a collider that yields
        // at least one vertex.
        Vector3 lo = vertices.front(), hi = vertices.front();
        for (auto& v : vertices) lo = Vector3::Min(lo, v), hi = Vector3::Max(hi, v);
        if (lo.y > 0.5f) continue;  // raised parts (a statue on its pedestal) stand on something else
        const Vector3 centre{(lo.x + hi.x) / 2, 0.3f, (lo.z + hi.z) / 2};
        // The ray starts beside the obstacle and runs to its centre. For a box 10 wide around x =
        // 40 it starts at 52, 7 units outside the face at 45, and is 12 long.
        const Vector3 from = centre + Vector3(hi.x - lo.x + 2, 0, 0);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(from, centre - from, hit, (centre - from).magnitude(), sight))
            << c->gameObject()->name();
        ++checked;
    }
    // Skipped obstacles do not count, so the test cannot pass merely because everything was
    // raised.
    EXPECT_GE(checked, 5);
}

TEST_P(ArenaContentTest, SpawnPointsAndWaypointsLieOnTheNavMesh) {
    ASSERT_TRUE(NavMesh::HasMesh());
    // The search accepts mesh within 1 unit, but the point found must also be less than 0.3 away
    // horizontally. A point 0.5 beside the edge of the mesh is therefore found and still refused.
    auto onMesh = [](Vector3 p) {
        NavMeshHit hit;
        if (!NavMesh::SamplePosition(p, hit, 1.0f)) return false;
        return std::hypot(hit.position.x - p.x, hit.position.z - p.z) < 0.3f &&
               std::fabs(hit.position.y - p.y) < 1.0f;
    };
    const auto spawns = SpawnPositions();
    for (size_t i = 0; i < spawns.size(); ++i) EXPECT_TRUE(onMesh(spawns[i])) << "spawn point " << i;
    for (GameObject* w : GameObject::FindGameObjectsWithTag("waypoint"))
        EXPECT_TRUE(onMesh(w->transform().position())) << w->name();
}

TEST_P(ArenaContentTest, EverySpawnPointReachesEveryOther) {
    const auto spawns = SpawnPositions();
    for (size_t i = 0; i < spawns.size(); ++i) {
        // Both directions of each pair are tried, so 8 spawn points give 56 paths and the upper
        // limit of 64 gives 4032.
        for (size_t j = 0; j < spawns.size(); ++j) {
            if (i == j) continue;
            NavMeshPath path;
            ASSERT_TRUE(NavMesh::CalculatePath(spawns[i], spawns[j], path)) << i << " -> " << j;
            // Getting a path is not enough: its status must also say that it leads all the way to
            // the target.
            EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete) << i << " -> " << j;
        }
    }
}

TEST_P(ArenaContentTest, TheContentCheckFindsNothing) {
    int checked = 0;
    for (auto& arena : GetLoadedContent().arenas) {
        if (arena->scene != GetParam().scene) continue;
        // Comparing with an empty list, instead of testing for emptiness, makes a failure print
        // the sentences that were found.
        EXPECT_EQ(CheckArenaScene(*arena), std::vector<std::string>{});
        ++checked;
    }
    // Without this count the test would pass for a scene that no arena uses; it also catches two
    // arenas claiming the same scene.
    EXPECT_EQ(checked, 1) << "arenas loaded for " << GetParam().scene;
}

// The values are the scene, the spawn point limits and the size limits. The scene also becomes the
// test's name, so it has to be unique and made of characters that a test name allows.
INSTANTIATE_TEST_SUITE_P(Battlefields, ArenaContentTest,
                         ::testing::Values(ArenaCase{"Map0", 8, 64, 200, 400},
                                           ArenaCase{"Map1", 8, 64, 200, 400},
                                           ArenaCase{"Map2", 8, 64, 200, 400},
                                           ArenaCase{"Map3", 8, 64, 200, 400},
                                           ArenaCase{"MapTutorial", 3, 3, 100, 200}),
                         [](const auto& info) { return info.param.scene; });

// A separate fixture type lets these tests run for one battlefield only while keeping the loading
// and SetUp of the base.
class DamTest : public ArenaContentTest {};

// Robots slide over the spillway channel if nothing stops them: the only ways across are the bridges.
TEST_P(DamTest, RailsCloseTheChannelBetweenTheBridges) {
    // These lines lie off the bridges, which are at z = -75, 0 and 75.
    for (float z : {-110.0f, -40.0f, 40.0f, 110.0f}) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({-30, 1, z}, Vector3::right(), hit, 60)) << z;
        EXPECT_TRUE(hit.gameObject()->CompareTag("Wall")) << hit.gameObject()->name();
        // The ray runs from x = -30 towards positive x, so a hit before -11.9 means that it was
        // stopped on the near side of the channel, not by something beyond it.
        EXPECT_LT(hit.point.x, -11.9f);
    }
    // Along the bridges the same ray must run its full 60 units, from x = -30 to 30, without
    // meeting anything.
    for (float z : {-75.0f, 0.0f, 75.0f})
        EXPECT_FALSE(Physics::Raycast({-30, 1, z}, Vector3::right(), 60)) << z;
    NavMeshPath path;
    // Both ends lie at z = 110, where a rail closes the channel, so the path has to turn aside to
    // the bridge at 75 and come back.
    ASSERT_TRUE(NavMesh::CalculatePath({-40, 0, 110}, {40, 0, 110}, path));
    ASSERT_EQ(path.status, NavMeshPathStatus::PathComplete);
    // Where the path crosses the middle of the channel, it is on the northern bridge.
    int crossings = 0;
    for (size_t i = 1; i < path.corners.size(); ++i) {
        const Vector3 a = path.corners[i - 1], b = path.corners[i];
        // Only a segment whose ends lie on different sides of x = 0 crosses the middle; x = 0
        // itself counts as the positive side. The differing signs also keep the division below
        // from having a zero divisor.
        if ((a.x < 0) == (b.x < 0)) continue;
        // Finds z where the segment meets x = 0. From (-10, 70) to (10, 80) in x and z, that is 70
        // + 10 * 10 / 20 = 75.
        const float z = a.z + (b.z - a.z) * (0 - a.x) / (b.x - a.x);
        EXPECT_LT(std::fabs(z - 75), 7.5f) << z;
        ++crossings;
    }
    // Exactly one crossing: none would mean that the loop checked nothing, and more would mean a
    // path going back and forth.
    EXPECT_EQ(crossings, 1);
}

INSTANTIATE_TEST_SUITE_P(Dam, DamTest, ::testing::Values(ArenaCase{"Map2", 8, 64, 200, 400}),
                         [](const auto& info) { return info.param.scene; });

// The check itself: a battlefield with a spawn point in a rock, a waypoint outside the walls and a
// walled-in spawn point is reported, one sentence per fault.
TEST(ArenaCheck, ReportsBlockedUnreachableAndOffMeshPoints) {
    LogCapture log;
    // The ground runs from -100 to 100 both ways. Spawn point 2 sits in the middle of the rock,
    // which covers 35 to 45, and the last waypoint, at x = 300, is beyond the ground. The four
    // sides of the pen overlap at the corners and close off a 20 by 20 space around spawn point 3.
    const auto json = nlohmann::ordered_json::parse(R"({
      "scene": "Map3", "arenaId": 3, "title": "Broken",
      "anchor": {"name": "Anchor", "position": [0, 0, 0]},
      "materials": {"m": {"color": "#808080"}},
      "objects": [
        {"name": "Ground", "shape": "box", "size": [200, 1, 200], "material": "m", "position": [0, -0.5, 0], "layer": "Floor", "tag": "Untagged"},
        {"name": "WallNorth", "shape": "box", "size": [200, 8, 4], "material": "m", "position": [0, 4, 98], "layer": "Wall", "tag": "Wall"},
        {"name": "Rock", "shape": "box", "size": [10, 6, 10], "material": "m", "position": [40, 3, 40], "layer": "Obstacle", "tag": "Wall"},
        {"name": "Pen", "position": [-60, 0, -60], "layer": "Obstacle", "tag": "Wall", "children": [
          {"name": "N", "shape": "box", "size": [24, 6, 2], "material": "m", "position": [0, 3, 11]},
          {"name": "S", "shape": "box", "size": [24, 6, 2], "material": "m", "position": [0, 3, -11]},
          {"name": "E", "shape": "box", "size": [2, 6, 24], "material": "m", "position": [11, 3, 0]},
          {"name": "W", "shape": "box", "size": [2, 6, 24], "material": "m", "position": [-11, 3, 0]}]}
      ],
      "spawnPoints": [
        {"position": [0, 0, 0], "yaw": 0}, {"position": [20, 0, 0], "yaw": 0}, {"position": [40, 0, 40], "yaw": 0},
        {"position": [-60, 0, -60], "yaw": 0}, {"position": [0, 0, 20], "yaw": 0}, {"position": [0, 0, -20], "yaw": 0},
        {"position": [-20, 0, 0], "yaw": 0}, {"position": [20, 0, 20], "yaw": 0}],
      "waypoints": [
        {"position": [0, 0, 30]}, {"position": [5, 0, 30]}, {"position": [10, 0, 30]}, {"position": [15, 0, 30]},
        {"position": [20, 0, 30]}, {"position": [25, 0, 30]}, {"position": [30, 0, 10]}, {"position": [30, 0, 0]},
        {"position": [30, 0, -10]}, {"position": [30, 0, -20]}, {"position": [30, 0, -30]}, {"position": [300, 0, 0]}]
    })");
    auto arena =
        std::make_shared<ArenaData>(ArenaContent::Read(ContentNode(json, std::string("broken.json"))));
    // The JSON names "Map3", a scene the game content uses too, so the arena gets a name of its
    // own before it is registered.
    arena->scene = "ArenaCheckBroken";
    ArenaContent::Register(arena);
    Engine engine;
    const auto problems = CheckArenaScene(*arena);
    // Compares whole sentences, including the file name given to the content node, so a change in
    // the wording of the check has to be made here as well.
    auto has = [&](const std::string& text) {
        return std::find(problems.begin(), problems.end(), "broken.json: " + text) != problems.end();
    };
    EXPECT_TRUE(has("spawn point 2 (40, 0, 40) is not on the nav mesh"));
    // One point can earn two sentences: spawn point 2 is both off the mesh and inside the rock.
    EXPECT_TRUE(has("spawn point 2 (40, 0, 40) is blocked by Rock"));
    EXPECT_TRUE(has("waypoint 11 (300, 0, 0) is not on the nav mesh"));
    // Spawn point 3 has ground under it but no way out of the pen. Reachability is reported from
    // spawn point 0.
    EXPECT_TRUE(has("spawn point 3 cannot be reached from spawn point 0"));
    EXPECT_TRUE(has("waypoint 11 cannot be reached from spawn point 0"));
    // The two negative checks make sure that sound points are not reported along with the faulty
    // ones.
    EXPECT_FALSE(has("spawn point 1 cannot be reached from spawn point 0"));
    EXPECT_FALSE(has("spawn point 0 (0, 0, 0) is not on the nav mesh"));
    // The points are (0, 0, 0) and (20, 0, 0), so their distance of 20 is below the reach of 60.
    EXPECT_TRUE(has("spawn points 0 and 1 are 20 apart, within a shot's reach (60)"));
}

}  // namespace
