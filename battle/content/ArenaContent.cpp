/*
 * Turns a battlefield description into plain data, and that data into scene objects, as two
 * separate steps. Read checks the JSON and stops at the first fault through Fail, so a record it
 * returns has met the rules on names, ranges and counts. Register wraps that record in a builder
 * under its scene name, and Build runs when the scene manager calls the builder. Build checks
 * nothing itself and relies on what Read let through.
 */
#include "ArenaContent.h"

#include "battle/match/SpawnPointsManager.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/navigation/NavMeshSurface.h"

#include <fmt/format.h>

namespace GamePlay {

namespace {

// Each field is optional, and an absent one keeps the default of NavMeshBuildSettings.
NavMeshBuildSettings ReadNavMesh(const ContentNode& n) {
    NavMeshBuildSettings s;
    if (auto v = n.Find("agentRadius")) s.agentRadius = v->PositiveNumber();
    if (auto v = n.Find("agentHeight")) s.agentHeight = v->PositiveNumber();
    if (auto v = n.Find("agentMaxClimb")) s.agentMaxClimb = v->PositiveNumber();
    if (auto v = n.Find("agentMaxSlope")) {
        s.agentMaxSlope = v->PositiveNumber();
        if (s.agentMaxSlope >= 90) v->Fail("is not below 90");
    }
    return s;
}

}  // namespace

ArenaData ArenaContent::Read(const ContentNode& root) {
    ArenaData a;
    a.file = root.file();
    a.scene = root["scene"].String();
    if (auto id = root.Find("arenaId")) {
        a.arenaId = id->Integer();
        if (*a.arenaId < 0 || *a.arenaId >= kArenaCount)
            id->Fail(fmt::format("is not 0 to {}", kArenaCount - 1));
        // The match forms the scene name from the id in the same way, so the two must agree:
        // arenaId 2 passes only with the scene "Map2".
        const std::string expected = fmt::format("{}{}", kSceneStem, *a.arenaId);
        if (a.scene != expected)
            root["scene"].Fail(
                fmt::format("\"{}\" does not match arenaId {} (\"{}\")", a.scene, *a.arenaId, expected));
    } else if (a.scene != kTutorialScene) {
        root["scene"].Fail(
            fmt::format("\"{}\" has no arenaId; only \"{}\" goes without one", a.scene, kTutorialScene));
    }
    a.title = root["title"].String();

    auto anchor = root["anchor"];
    a.anchorName = anchor["name"].String();
    a.anchorPosition = anchor["position"].Vec3();
    a.anchorYaw = anchor.Number("yaw", 0);

    if (auto nav = root.Find("navMesh")) a.navMesh = ReadNavMesh(*nav);

    // Materials come before the objects because every shape looks up its material by name in this
    // table.
    const MaterialTable materials = ReadMaterials(root["materials"]);
    a.objects = ReadNodes(root["objects"], materials, NodeKind::Battlefield);

    auto spawns = root["spawnPoints"];
    // The place in the list becomes the spawn point's id, so reordering entries in the file
    // renumbers them. The yaw is required here, unlike the anchor's, which falls back to 0.
    for (auto& p : spawns.Items()) a.spawnPoints.push_back({p["position"].Vec3(), p["yaw"].Number()});
    const int spawnCount = static_cast<int>(a.spawnPoints.size());
    // A battlefield may have more than the minimum, while the tutorial needs its exact number: 9
    // entries pass with an arenaId, but 4 fail without one.
    if (a.arenaId && spawnCount < kMinSpawnPoints)
        spawns.Fail(
            fmt::format("has {} entries; a battlefield needs at least {}", spawnCount, kMinSpawnPoints));
    if (!a.arenaId && spawnCount != kTutorialSpawnPoints)
        spawns.Fail(
            fmt::format("has {} entries; the tutorial battlefield needs {} (the player's and two bots')",
                        spawnCount, kTutorialSpawnPoints));

    auto waypoints = root["waypoints"];
    for (auto& w : waypoints.Items()) a.waypoints.push_back(w["position"].Vec3());
    if (static_cast<int>(a.waypoints.size()) < kMinWaypoints)
        waypoints.Fail(fmt::format("has {} entries; a battlefield needs at least {}", a.waypoints.size(),
                                   kMinWaypoints));
    return a;
}

void ArenaContent::Build(const ArenaData& arena) {
    GameObject* anchor = GameObject::Create(arena.anchorName);
    anchor->SetTag(std::string(kAnchorTag));
    anchor->transform().SetLocalPosition(arena.anchorPosition);
    anchor->transform().SetLocalEulerAngles({0, arena.anchorYaw, 0});

    GameObject* level = GameObject::Create("Level", &anchor->transform());
    for (auto& node : arena.objects) BuildNode(node, &level->transform());

    GameObject* spawns = GameObject::Create("SpawnPoints", &anchor->transform());
    auto* manager = spawns->AddComponent<SpawnPointsManager>();
    for (size_t i = 0; i < arena.spawnPoints.size(); ++i) {
        GameObject* point = GameObject::Create(fmt::format("SpawnPoint_{}", i), &spawns->transform());
        point->transform().SetLocalPosition(arena.spawnPoints[i].position);
        point->transform().SetLocalEulerAngles({0, arena.spawnPoints[i].yaw, 0});
        // Pushed in file order, so index i in the manager is entry i of the arena file.
        manager->spawnPoints.push_back(&point->transform());
    }

    GameObject* waypoints = GameObject::Create("Waypoints", &anchor->transform());
    for (size_t i = 0; i < arena.waypoints.size(); ++i) {
        GameObject* point = GameObject::Create(fmt::format("Waypoint_{}", i), &waypoints->transform());
        point->SetTag(std::string(kWaypointTag));
        point->transform().SetLocalPosition(arena.waypoints[i]);
    }

    // Added once the level exists: the mesh is built from every collider under the anchor.
    anchor->AddComponent<NavMeshSurface>(arena.navMesh);
}

void ArenaContent::Register(std::shared_ptr<const ArenaData> arena) {
    // The name is copied out first, because the capture below moves `arena` away and C++ does not
    // fix the order in which arguments are evaluated. The builder then shares ownership of the
    // record, which stays alive as long as the builder does.
    const std::string scene = arena->scene;
    SceneManager::RegisterScene(scene, [arena = std::move(arena)] { Build(*arena); });
}

}  // namespace GamePlay
