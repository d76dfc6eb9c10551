/*
 * Builds real scenes and template copies from loaded content, inspects the result, and returns
 * faults as sentences instead of throwing. The arena check goes from structure to geometry:
 * anchor, spawn manager, waypoints and colliders first, then clearance, distances and paths once a
 * nav mesh is known to exist. The robot check copies a model's three templates in turn, examines
 * each copy and destroys it. Both go on after a fault where they can, so one run may report
 * several. The content must be registered beforehand, since scenes and templates are looked up by
 * name.
 */
#include "ContentCheck.h"

#include "battle/match/SpawnPointsManager.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Scene.h"
#include "platform/core/Template.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"

#include <fmt/format.h>

#include <cmath>

namespace GamePlay {

namespace {

// A point lies on the mesh when the mesh is this close below or above it and not aside from it.
constexpr float kOnMeshVertical = 1.0f;    // world units
constexpr float kOnMeshHorizontal = 0.3f;  // world units
// Ground a robot needs free at its spawn point: a sphere this big at this height clears nothing but floor.
constexpr float kSpawnClearRadius = 2.5f;
// Equal to the radius, so the sphere's lowest point just touches the height of the spawn point.
constexpr float kSpawnClearHeight = 2.5f;
// A robot's shot reaches this far; a fresh robot should not spawn within reach of another spawn point.
constexpr float kShotRange = 60;

std::string Point(Vector3 p) { return fmt::format("({:g}, {:g}, {:g})", p.x, p.y, p.z); }

// Sampling alone is not enough, because the nearest mesh point may lie to the side, for example
// beyond the edge of a wall. The sideways distance is therefore measured separately: a hit 0.2 off
// in both x and z is about 0.28 away and passes, while 0.3 off in both is about 0.42 and fails.
bool OnMesh(Vector3 p) {
    NavMeshHit hit;
    if (!NavMesh::SamplePosition(p, hit, kOnMeshVertical)) return false;
    const float dx = hit.position.x - p.x, dz = hit.position.z - p.z;
    return std::sqrt(dx * dx + dz * dz) <= kOnMeshHorizontal;
}

// Counts colliders, not objects, so an object with two of them counts twice. An empty tag accepts
// any tag.
int CountColliders(const std::vector<Collider*>& colliders, int layer, std::string_view tag = {}) {
    int n = 0;
    for (Collider* c : colliders)
        if (c->gameObject()->layer() == layer && (tag.empty() || c->gameObject()->CompareTag(tag))) ++n;
    return n;
}

}  // namespace

std::vector<std::string> CheckArenaScene(const ArenaData& arena) {
    std::vector<std::string> problems;
    auto problem = [&](std::string text) { problems.push_back(fmt::format("{}: {}", arena.file, text)); };

    // The scene is loaded at once, because the searches below need its objects to exist already.
    if (!Engine::current().LoadSceneNow(arena.scene)) {
        problem(fmt::format("the scene {} is not registered", arena.scene));
        return problems;
    }
    Scene* scene = SceneManager::GetSceneByName(arena.scene);
    const auto roots = scene->GetRootGameObjects();
    const auto anchors = GameObject::FindGameObjectsWithTag(ArenaContent::kAnchorTag);
    if (anchors.size() != 1)
        problem(fmt::format("the scene has {} objects tagged \"{}\", not one", anchors.size(),
                            ArenaContent::kAnchorTag));
    // The order of the conditions matters: front() is reached only when there is exactly one root
    // and at least one anchor.
    if (roots.size() != 1 || anchors.empty() || roots.front() != anchors.front())
        problem(fmt::format("the scene has {} root objects; everything hangs from the anchor", roots.size()));

    const auto managers = GameObject::FindObjectsOfType<SpawnPointsManager>();
    if (managers.size() != 1)
        problem(fmt::format("the scene has {} SpawnPointsManager, not one", managers.size()));
    std::vector<Vector3> spawns;
    // These are world positions, whereas the file's are local to the anchor. Without a manager the
    // list stays empty, so the count check below reports too and the loops over spawn points do
    // nothing.
    if (!managers.empty())
        for (Transform* t : managers.front()->spawnPoints) spawns.push_back(t->position());
    if (spawns.size() != arena.spawnPoints.size())
        problem(fmt::format("the SpawnPointsManager holds {} spawn points, the file gives {}", spawns.size(),
                            arena.spawnPoints.size()));

    std::vector<Vector3> waypoints;
    // Later messages number the waypoints in the order this search returns them.
    for (GameObject* w : GameObject::FindGameObjectsWithTag(ArenaContent::kWaypointTag))
        waypoints.push_back(w->transform().position());
    if (static_cast<int>(waypoints.size()) < ArenaContent::kMinWaypoints)
        problem(fmt::format("the scene has {} objects tagged \"{}\", fewer than {}", waypoints.size(),
                            ArenaContent::kWaypointTag, ArenaContent::kMinWaypoints));

    const auto colliders =
        anchors.empty() ? std::vector<Collider*>{} : anchors.front()->GetComponentsInChildren<Collider>();
    if (CountColliders(colliders, LayerMask::NameToLayer("Floor")) == 0)
        problem("there is no floor on the layer \"Floor\"");
    int walls = 0;
    for (Collider* c : colliders) walls += c->gameObject()->CompareTag("Wall");
    if (walls == 0) problem("there is no wall tagged \"Wall\"");
    if (CountColliders(colliders, LayerMask::NameToLayer("Obstacle")) == 0)
        problem("there is no obstacle on the layer \"Obstacle\"");

    // One message stands in for a failure at each point. Leaving here also skips the clearance and
    // distance checks, so those faults show up only once a mesh is built.
    if (!NavMesh::HasMesh()) {
        problem("no nav mesh was built");
        return problems;
    }
    // The floor is left out because the clearance sphere touches it by design. Anything else the
    // sphere meets is reported by name, one message for each collider.
    const uint32_t notFloor = LayerMask::kEverything & ~LayerMask::GetMask({"Floor"});
    for (size_t i = 0; i < spawns.size(); ++i) {
        if (!OnMesh(spawns[i]))
            problem(fmt::format("spawn point {} {} is not on the nav mesh", i, Point(spawns[i])));
        const Vector3 centre = spawns[i] + Vector3(0, kSpawnClearHeight, 0);
        for (Collider* c : Physics::OverlapSphere(centre, kSpawnClearRadius, notFloor))
            problem(fmt::format("spawn point {} {} is blocked by {}", i, Point(spawns[i]),
                                c->gameObject()->name()));
    }
    // Only arenas with an arenaId are held to this distance; the tutorial's spawn points may be
    // closer. Starting j at i + 1 takes each pair once, so 8 points give 28 pairs. Points exactly
    // 60 apart pass.
    if (arena.arenaId)
        for (size_t i = 0; i < spawns.size(); ++i)
            for (size_t j = i + 1; j < spawns.size(); ++j)
                if (const float d = Vector3::Distance(spawns[i], spawns[j]); d < kShotRange)
                    problem(
                        fmt::format("spawn points {} and {} are {:.0f} apart, within a shot's reach ({:g})",
                                    i, j, d, kShotRange));
    for (size_t i = 0; i < waypoints.size(); ++i)
        if (!OnMesh(waypoints[i]))
            problem(fmt::format("waypoint {} {} is not on the nav mesh", i, Point(waypoints[i])));
    for (size_t i = 0; i < spawns.size(); ++i)
        for (size_t j = i + 1; j < spawns.size(); ++j)
            if (!NavMesh::IsReachable(spawns[i], spawns[j]))
                problem(fmt::format("spawn point {} cannot be reached from spawn point {}", j, i));
    // One starting point is enough, as the pairs above have already tested the spawn points
    // against each other.
    if (!spawns.empty())
        for (size_t i = 0; i < waypoints.size(); ++i)
            if (!NavMesh::IsReachable(spawns.front(), waypoints[i]))
                problem(fmt::format("waypoint {} cannot be reached from spawn point 0", i));
    return problems;
}

// A template that is not found or does not build gets one message, and the loop goes on with the
// next kind.
std::vector<std::string> CheckRobotTemplates(const RobotModelData& model) {
    std::vector<std::string> problems;
    for (RobotTemplateKind kind :
         {RobotTemplateKind::Unit, RobotTemplateKind::Bot, RobotTemplateKind::Dead}) {
        const std::string name = RobotTemplates::TemplateName(kind, model.values.robotId);
        auto problem = [&](std::string text) {
            problems.push_back(fmt::format("{}: {} {}", model.file, name, text));
        };
        const Template* t = Resources::Load(fmt::format("{}{}", RobotTemplates::kFolder, name));
        if (!t) {
            problem(fmt::format("is not registered under \"{}\"", RobotTemplates::kFolder));
            continue;
        }
        GameObject* robot = Object::Instantiate(*t);
        if (!robot) {
            problem("did not build");
            continue;
        }

        const auto renderers = robot->GetComponentsInChildren<MeshRenderer>(true);
        int skinned = 0;
        // HasTexture counts as 0 or 1, so the sum is the number of meshes with the slot, and one
        // is enough to pass.
        for (MeshRenderer* r : renderers) skinned += r->material.HasTexture(Material::kSkinSlot);
        if (skinned == 0) problem(fmt::format("has no mesh with the skin slot \"{}\"", Material::kSkinSlot));

        if (kind == RobotTemplateKind::Dead) {
            if (!robot->GetComponentsInChildren<Collider>(true).empty())
                problem("is a wreck with a collider");
        } else {
            if (robot->layer() != LayerMask::NameToLayer("Unit")) problem("is not on the layer \"Unit\"");
            if (!robot->GetComponent<Rigidbody>()) problem("has no Rigidbody");
            auto* box = robot->GetComponent<BoxCollider>();
            if (!box) problem("has no BoxCollider");
            // The count takes in the robot itself and its children, so exactly 1 means its own box
            // and nothing else. With no box but one collider on a child it is also 1, but the
            // missing box has then been reported above.
            if (robot->GetComponentsInChildren<Collider>(true).size() != 1)
                problem("has colliders besides its own");
            if (kind == RobotTemplateKind::Bot && !robot->GetComponent<NavMeshAgent>())
                problem("has no NavMeshAgent");

            const RobotParts p = RobotTemplates::FindParts(*robot, model.parts);
            auto lacks = [&](bool missing, std::string_view part) {
                if (missing) problem(fmt::format("has no {}", part));
            };
            lacks(!p.aimRoot, "aimRoot");
            lacks(!p.robotHead, "robotHead");
            // The null test comes first and guards the calls after it. The tracer and the gun
            // sound must sit on the bulletSpawn object itself, while the rocket's particles and
            // sound below may also sit on its children.
            lacks(!p.bulletSpawn || !p.bulletSpawn->gameObject()->GetComponent<LineRenderer>() ||
                      !p.bulletSpawn->gameObject()->GetComponent<AudioSource>(),
                  "bulletSpawn with a tracer and a gun sound");
            lacks(!p.rocketSpawn ||
                      !p.rocketSpawn->gameObject()->GetComponentInChildren<ParticleSystem>(true) ||
                      !p.rocketSpawn->gameObject()->GetComponentInChildren<AudioSource>(true),
                  "rocketSpawn with launch particles and a launch sound");
            lacks(!p.shootEffect || !p.shootEffect->GetComponent<ParticleSystem>(), "shootEffect");
            // This part is optional: it is missed only when the model names one and it was not
            // found.
            lacks(!model.parts.accelerationEffect.empty() && !p.accelerationEffect, "accelerationEffect");
            lacks(p.dirtEffectMeshes.size() != model.parts.dirtEffectMeshes.size(), "dirtEffectMeshes");
            lacks(!p.healingAudioSource, "healingAudioSource");
            lacks(!p.motorSound, "motorSound");
            lacks(!p.immortalEffect, "immortalEffect");
            lacks(!p.visionCone, "visionCone");
            if (p.bulletSpawn && box) {
                // The gun's ray must leave the robot's own body, or it would start inside it.
                const Vector3 local = robot->transform().InverseTransformPoint(p.bulletSpawn->position());
                // The box and the point are compared in the robot's local space, so the copy's
                // place and rotation do not matter. The comparisons are strict, so a point on a
                // face counts as outside: with centre z 0 and size z 4, a bulletSpawn at z 2
                // passes, and one at 1.9 fails if x and y are inside too.
                const Vector3 lo = box->center() - box->size() / 2, hi = box->center() + box->size() / 2;
                if (local.x > lo.x && local.x < hi.x && local.y > lo.y && local.y < hi.y && local.z > lo.z &&
                    local.z < hi.z)
                    problem("has its bulletSpawn inside its collider");
            }
            // For unit vectors the dot product is the cosine of the angle between them, so 0.99
            // allows a tilt of about 8 degrees.
            if (p.bulletSpawn && Vector3::Dot(p.bulletSpawn->forward(), robot->transform().forward()) < 0.99f)
                problem("has a bulletSpawn that does not face the robot's forward direction");
        }

        const std::string& robotClass = kind == RobotTemplateKind::Unit  ? model.unitClass
                                        : kind == RobotTemplateKind::Bot ? model.botClass
                                                                         : model.deadClass;
        // A class name that RobotClasses does not know must at least be recorded on the copy, with
        // the same class and robotId as the model. For a known class this test is skipped.
        if (!RobotClasses::Find(robotClass)) {
            auto* data = robot->GetComponent<RobotTemplateData>();
            if (!data || data->robotClass != robotClass || data->values.robotId != model.values.robotId)
                problem("carries no RobotTemplateData for its class");
        }
        // Destroyed at once, so that this copy is gone before the next kind is built.
        Object::DestroyImmediate(robot);
    }
    return problems;
}

}  // namespace GamePlay
