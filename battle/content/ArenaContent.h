#pragma once
// Battlefields. Each arena file describes one battlefield scene: its objects as primitive shapes,
// its spawn points, its waypoints and its anchor. Registering an arena registers a scene builder
// under the arena's scene name; loading the scene builds the objects under the anchor (the one
// object tagged "Anchor"), the SpawnPointsManager, the waypoints (tagged "waypoint") and the nav mesh.
#include "ContentModel.h"

#include "platform/navigation/NavMesh.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace GamePlay {

struct SpawnPointData {
    Vector3 position;  // local to the anchor
    float yaw = 0;     // degrees
};

struct ArenaData {
    std::string file;            // how messages name the file
    std::string scene;           // "Map0" ... "Map3", or the tutorial battlefield's scene
    std::optional<int> arenaId;  // arena id of the battlefield (forest 0, plaza 1, dam 2, city 3)
    std::string title;
    std::string anchorName = "Anchor";
    Vector3 anchorPosition;
    float anchorYaw = 0;  // degrees
    NavMeshBuildSettings navMesh;
    std::vector<NodeData> objects;
    std::vector<SpawnPointData> spawnPoints;  // index = spawn point id
    std::vector<Vector3> waypoints;           // local to the anchor
};

struct ArenaContent {
    static constexpr std::string_view kSceneStem = "Map";  // the match loads "Map" + arena id
    static constexpr int kArenaCount = 4;
    // The tutorial battlefield: spawn point 0 is the player's, 1 and 2 the training bots'.
    static constexpr std::string_view kTutorialScene = "MapTutorial";
    static constexpr int kMinSpawnPoints = 8;
    static constexpr int kTutorialSpawnPoints = 3;
    static constexpr int kMinWaypoints = 12;

    static constexpr std::string_view kAnchorTag = "Anchor";
    static constexpr std::string_view kWaypointTag = "waypoint";

    // Reads an arena file's JSON; throws ContentError on the first fault.
    static ArenaData Read(const ContentNode& root);
    // Creates the battlefield's objects in the scene being built.
    static void Build(const ArenaData& arena);
    // Registers the scene builder under `arena.scene`.
    static void Register(std::shared_ptr<const ArenaData> arena);
};

}  // namespace GamePlay
