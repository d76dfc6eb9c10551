#pragma once
// Checks of loaded content that need the runtime: a battlefield scene built, with its physics and nav
// mesh, and every template of a robot model copied. Each problem is one sentence naming the file.
// Run them in an Engine of their own: they load scenes (single) and make and destroy objects.
#include "ArenaContent.h"
#include "RobotTemplates.h"

#include <string>
#include <vector>

namespace GamePlay {

// Loads the arena's scene now and checks it: one anchor holding everything; one SpawnPointsManager
// with the arena's spawn points; the waypoints; floor, walls and obstacles; the nav mesh under every
// spawn point and waypoint, clear ground at every spawn point, spawn points of a battlefield out of
// a shot's reach of each other, and a path between every two spawn points and from the first spawn
// point to every waypoint.
std::vector<std::string> CheckArenaScene(const ArenaData& arena);

// Copies the model's "UNIT_k", "BOT_k" and "Dead_k" and checks each copy's parts, values, body and look.
std::vector<std::string> CheckRobotTemplates(const RobotModelData& model);

}  // namespace GamePlay
