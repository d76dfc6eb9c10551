/*
 * Turns one robot file into a checked RobotModelData and builds the unit, bot and wreck templates
 * from it. Read resolves layers, materials, part paths and wreck node names against the file
 * itself, so a fault is reported at its own field instead of surfacing later in a battle. Register
 * gives Resources one closure per template, each sharing the model; running a closure calls Build.
 * Build makes the object tree first, then looks the parts up in it by path, and hands values and
 * parts to the robot class's factory last, so the factory meets a finished robot.
 */
#include "RobotTemplates.h"

#include "battle/robot/ImmortalEffect.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Template.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"

#include <fmt/format.h>

#include <set>

namespace GamePlay {

namespace {

constexpr float kAgentAngularSpeed = 180;  // degrees/s, as the robots drive their agents

// Each name sets one bit, so layers 3 and 8 give 8 + 256 = 264, and a name listed twice changes
// nothing. An empty list gives 0; whether that is acceptable is left to the caller.
uint32_t ReadMask(const ContentNode& n) {
    uint32_t mask = 0;
    for (auto& item : n.Items()) {
        const std::string name = item.String();
        const int layer = LayerMask::NameToLayer(name);
        // Fail throws, which keeps a negative layer number away from the shift below, where it
        // would be undefined behaviour.
        if (layer < 0) item.Fail(fmt::format("\"{}\" is not a layer", name));
        mask |= 1u << layer;
    }
    return mask;
}

// Fields are read and checked one after another, so the first bad one in this order is the one
// reported.
RobotTemplateValues ReadValues(const ContentNode& root) {
    RobotTemplateValues v;
    v.robotId = root["robotId"].Integer();
    // The id becomes a table index and part of the template names, so it is bounded before
    // anything uses it.
    if (v.robotId < 0 || v.robotId > RobotTemplates::kMaxRobotId)
        root["robotId"].Fail(fmt::format("is not 0 to {}", RobotTemplates::kMaxRobotId));

    auto values = root["values"];
    v.angleFieldOfView = values["angleFieldOfView"].PositiveNumber();
    // A full circle of exactly 360 is accepted.
    if (v.angleFieldOfView > 360) values["angleFieldOfView"].Fail("is above 360");
    v.rotationBodySpeed = values["rotationBodySpeed"].PositiveNumber();
    v.rotationHeadSpeed = values["rotationHeadSpeed"].PositiveNumber();
    v.complexity = values["complexity"].Number();
    // 0 is valid here, unlike for the speeds: it adds nothing to the pause between shots.
    if (v.complexity < 0) values["complexity"].Fail("is below 0");
    v.acceleration = values["acceleration"].PositiveNumber();
    v.centerOfMass = values["centerOfMass"].Vec3();
    v.wayCount = values["wayCount"].Integer();
    // Required even though only bots use it, because the same values serve the unit and bot
    // templates of a model.
    if (v.wayCount < 1) values["wayCount"].Fail("is below 1");

    auto view = root["fieldOfView"];
    v.findNewTargetsDelay = view["findNewTargetsDelay"].PositiveNumber();
    v.targetMask = ReadMask(view["targetMask"]);
    // With no target layer the sensor could never find anything. An empty obstacleMask passes, and
    // then nothing blocks the line of sight.
    if (v.targetMask == 0) view["targetMask"].Fail("is empty");
    v.obstacleMask = ReadMask(view["obstacleMask"]);
    return v;
}

// Depth-first search that counts the node itself as well as its descendants, and stops at the
// first hit.
bool HasEffectBelow(const NodeData& n) {
    if (n.effect) return true;
    for (auto& c : n.children)
        if (HasEffectBelow(c)) return true;
    return false;
}

// Searched separately from the effect, so a part's sound and its particles may sit on different
// nodes of the same subtree.
bool HasAudioBelow(const NodeData& n) {
    if (n.audio) return true;
    for (auto& c : n.children)
        if (HasAudioBelow(c)) return true;
    return false;
}

// What each part must carry for the robot classes to find it.
enum class Needs { Node, LineAndAudio, EffectAndAudioBelow, Effect, Audio };

// Checks that a part's path names a node carrying what the part needs, then returns the path
// rather than the node. The node describes the model only; FindParts uses the path to find the
// matching object in each built copy.
std::string ReadPart(const ContentNode& parts, std::string_view key, const std::vector<NodeData>& nodes,
                     Needs needs) {
    auto field = parts[key];
    const std::string path = field.String();
    const NodeData* node = FindNode(nodes, path);
    // Fail throws, so the node can be dereferenced from here on.
    if (!node) field.Fail(fmt::format("\"{}\" is not a node of nodes", path));
    auto lacks = [&](std::string_view what) { field.Fail(fmt::format("\"{}\" has no {}", path, what)); };
    switch (needs) {
        case Needs::Node:
            break;
        // Both must be on the named node itself; a line or sound on a child does not count, unlike
        // in the next case.
        case Needs::LineAndAudio:
            if (!node->line) lacks("line (the tracer)");
            if (!node->audio) lacks("audio (the gun sound)");
            break;
        case Needs::EffectAndAudioBelow:
            if (!HasEffectBelow(*node)) lacks("effect on it or below it");
            if (!HasAudioBelow(*node)) lacks("audio on it or below it");
            break;
        case Needs::Effect:
            if (!node->effect) lacks("effect");
            break;
        case Needs::Audio:
            if (!node->audio) lacks("audio");
            break;
    }
    return path;
}

// Collects the paths of the parts, checked against the nodes already read. The paths stay relative
// to the robot's root, as in "Head/Gun/Muzzle".
RobotPartPaths ReadParts(const ContentNode& parts, const std::vector<NodeData>& nodes) {
    RobotPartPaths p;
    p.aimRoot = ReadPart(parts, "aimRoot", nodes, Needs::Node);
    p.robotHead = ReadPart(parts, "robotHead", nodes, Needs::Node);
    p.bulletSpawn = ReadPart(parts, "bulletSpawn", nodes, Needs::LineAndAudio);
    p.rocketSpawn = ReadPart(parts, "rocketSpawn", nodes, Needs::EffectAndAudioBelow);
    p.shootEffect = ReadPart(parts, "shootEffect", nodes, Needs::Effect);
    // When the key is absent the path stays empty, which FindParts turns into a null part.
    if (parts.Has("accelerationEffect"))
        p.accelerationEffect = ReadPart(parts, "accelerationEffect", nodes, Needs::EffectAndAudioBelow);
    p.healingAudioSource = ReadPart(parts, "healingAudioSource", nodes, Needs::Audio);
    p.motorSound = ReadPart(parts, "motorSound", nodes, Needs::Audio);
    p.immortalEffect = ReadPart(parts, "immortalEffect", nodes, Needs::Effect);
    p.visionCone = ReadPart(parts, "visionCone", nodes, Needs::Audio);
    auto dust = parts["dirtEffectMeshes"];
    auto items = dust.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string path = items[i].String();
        const NodeData* node = FindNode(nodes, path);
        if (!node) items[i].Fail(fmt::format("\"{}\" is not a node of nodes", path));
        // Checked here because FindParts leaves out a path without a MeshRenderer silently, and
        // the dust would just be missing.
        if (!node->shape || !node->material.HasVector("_Direction"))
            items[i].Fail(fmt::format("\"{}\" is not a mesh with the material vector \"_Direction\"", path));
        p.dirtEffectMeshes.push_back(path);
    }
    return p;
}

// The wreck keeps the look's shapes, darkened, and drops its effects, sounds and lines.
std::vector<NodeData> WreckLook(const std::vector<NodeData>& nodes, Color tint) {
    std::vector<NodeData> out;
    for (auto& n : nodes) {
        // Skipping a node drops its whole subtree, including children that are marked inWreck
        // themselves.
        if (!n.inWreck) continue;
        // Works on a copy because the live robot is still built from the original nodes.
        NodeData copy = n;
        copy.effect.reset();
        copy.audio.reset();
        copy.line.reset();
        // Nodes that start hidden on the live robot are shown in the wreck.
        copy.active = true;
        // Multiplied channel by channel: a red of 0.8 with a tint of 0.25 becomes 0.2. Alpha is
        // kept, so the tint cannot change transparency.
        copy.material.color = {n.material.color.r * tint.r, n.material.color.g * tint.g,
                               n.material.color.b * tint.b, n.material.color.a};
        // Replaces the children copied along with the node by their filtered and tinted versions.
        copy.children = WreckLook(n.children, tint);
        out.push_back(std::move(copy));
    }
    return out;
}

}  // namespace

// Register puts kFolder in front of this name, so the bot of model 3 is found as "Robots/BOT_3".
std::string RobotTemplates::TemplateName(RobotTemplateKind kind, int robotId) {
    switch (kind) {
        case RobotTemplateKind::Unit:
            return fmt::format("UNIT_{}", robotId);
        case RobotTemplateKind::Bot:
            return fmt::format("BOT_{}", robotId);
        case RobotTemplateKind::Dead:
            return fmt::format("Dead_{}", robotId);
    }
    // Reached only by a value outside the enum.
    return {};
}

// The later sections depend on the earlier ones: nodes refer to materials, parts refer to nodes,
// and the wreck is derived from the nodes. Keep that order when adding fields.
RobotModelData RobotTemplates::Read(const ContentNode& root) {
    RobotModelData m;
    m.file = root.file();
    m.values = ReadValues(root);
    m.model = root["model"].String();
    m.title = root["title"].String();

    auto classes = root["classes"];
    m.unitClass = classes["unit"].String();
    m.botClass = classes["bot"].String();
    m.deadClass = classes["dead"].String();

    auto collider = root["collider"];
    m.colliderCenter = collider["center"].Vec3();
    m.colliderSize = collider["size"].Vec3();
    // Written as a negated "above 0" so that a NaN side, for which every comparison is false, is
    // refused too.
    if (!(m.colliderSize.x > 0 && m.colliderSize.y > 0 && m.colliderSize.z > 0))
        collider["size"].Fail("has a side that is not above 0");

    auto body = root["rigidbody"];
    m.mass = body["mass"].PositiveNumber();

    auto agent = root["navMeshAgent"];
    m.agentRadius = agent["radius"].PositiveNumber();
    m.agentHeight = agent["height"].PositiveNumber();

    // Read once and used twice, for the look and for the wreck's added nodes.
    const MaterialTable materials = ReadMaterials(root["materials"]);
    m.nodes = ReadNodes(root["nodes"], materials, NodeKind::Robot);
    m.parts = ReadParts(root["parts"], m.nodes);

    auto wreck = root["wreck"];
    m.wreckTint = wreck["tint"].Colour();
    // Only the nodes taken from the look are tinted; those appended below keep the colours the
    // file gives them.
    m.wreckNodes = WreckLook(m.nodes, m.wreckTint);
    // Holds the top-level names only. A name from the look that is not in the wreck is free for an
    // added node.
    std::set<std::string, std::less<>> names;
    for (auto& n : m.wreckNodes) names.insert(n.name);
    auto added = wreck["nodes"];
    auto addedItems = added.Items();
    std::vector<NodeData> extra = ReadNodes(added, materials, NodeKind::Robot);
    // Relies on ReadNodes returning one node per item in file order, so that index i points the
    // failure at the right entry.
    for (size_t i = 0; i < extra.size(); ++i) {
        // Each accepted name joins the set, so a clash between two added nodes is caught as well.
        if (!names.insert(extra[i].name).second)
            addedItems[i]["name"].Fail(fmt::format("\"{}\" is already a node of the look", extra[i].name));
        m.wreckNodes.push_back(std::move(extra[i]));
    }
    return m;
}

// Searches below the given robot, so the pointers belong to that copy and not to another one. A
// path that finds nothing gives null without an error, because Read has already checked the paths
// against the nodes.
RobotParts RobotTemplates::FindParts(GameObject& robot, const RobotPartPaths& paths) {
    Transform& t = robot.transform();
    auto object = [&](const std::string& path) -> GameObject* {
        // An empty path stands for a part the model does not have, and is answered before any
        // search.
        if (path.empty()) return nullptr;
        Transform* found = t.Find(path);
        return found ? found->gameObject() : nullptr;
    };
    auto audio = [&](const std::string& path) -> AudioSource* {
        GameObject* go = object(path);
        return go ? go->GetComponent<AudioSource>() : nullptr;
    };
    RobotParts p;
    p.aimRoot = paths.aimRoot.empty() ? nullptr : t.Find(paths.aimRoot);
    p.robotHead = paths.robotHead.empty() ? nullptr : t.Find(paths.robotHead);
    p.bulletSpawn = paths.bulletSpawn.empty() ? nullptr : t.Find(paths.bulletSpawn);
    p.rocketSpawn = paths.rocketSpawn.empty() ? nullptr : t.Find(paths.rocketSpawn);
    p.shootEffect = object(paths.shootEffect);
    p.accelerationEffect = object(paths.accelerationEffect);
    // Paths without an object or a MeshRenderer are left out, so the list holds no nulls and may
    // be shorter than the paths.
    for (auto& path : paths.dirtEffectMeshes)
        if (GameObject* go = object(path))
            if (auto* mesh = go->GetComponent<MeshRenderer>()) p.dirtEffectMeshes.push_back(mesh);
    p.healingAudioSource = audio(paths.healingAudioSource);
    p.motorSound = audio(paths.motorSound);
    p.immortalEffect = object(paths.immortalEffect);
    p.visionCone = object(paths.visionCone);
    return p;
}

// Fills an empty root. A wreck gets only its nodes: no body, collider, agent or ImmortalEffect,
// and its factory receives parts that are all null or empty.
void RobotTemplates::Build(GameObject& root, const RobotModelData& model, RobotTemplateKind kind) {
    RobotParts parts;
    std::string robotClass;
    if (kind == RobotTemplateKind::Dead) {
        for (auto& node : model.wreckNodes) BuildNode(node, &root.transform());
        robotClass = model.deadClass;
    } else {
        root.SetLayer(LayerMask::NameToLayer("Unit"));
        // Robots ride flat ground with no gravity: they neither tip nor rise. Movement starts locked.
        auto* body = root.AddComponent<Rigidbody>();
        body->SetMass(model.mass);
        body->SetUseGravity(false);
        body->SetIsKinematic(true);
        // Left free are movement along X and Z and turning about Y, which is what driving on flat
        // ground needs.
        body->SetConstraints(RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotationX |
                             RigidbodyConstraints::FreezeRotationZ);
        auto* collider = root.AddComponent<BoxCollider>();
        collider->SetCenter(model.colliderCenter);
        collider->SetSize(model.colliderSize);
        if (kind == RobotTemplateKind::Bot) {
            // The bot's state machine switches the agent on once the robot may move.
            auto* agent = root.AddComponent<NavMeshAgent>();
            agent->SetRadius(model.agentRadius);
            agent->SetHeight(model.agentHeight);
            // The same value reaches the robot class through the template values, so the agent and
            // the movement model speed up alike.
            agent->SetAcceleration(model.values.acceleration);
            agent->SetAngularSpeed(kAgentAngularSpeed);
            agent->SetEnabled(false);
        }
        // The nodes must exist before FindParts runs, since it searches the built tree.
        for (auto& node : model.nodes) BuildNode(node, &root.transform());
        parts = FindParts(root, model.parts);
        // Added before the factory call, so it is already on the object when the robot class is
        // set up.
        root.AddComponent<ImmortalEffect>();
        robotClass = kind == RobotTemplateKind::Unit ? model.unitClass : model.botClass;
    }
    // Looked up for each copy rather than at registration, so a class registered after the model
    // still serves the copies made later.
    if (const RobotClasses::Factory* factory = RobotClasses::Find(robotClass)) {
        (*factory)(root, model.values, parts);
        return;
    }
    auto* data = root.AddComponent<RobotTemplateData>();
    data->robotClass = robotClass;
    data->values = model.values;
    data->parts = parts;
}

// Each closure holds its own shared_ptr to the model, which therefore lives as long as one of its
// templates does.
void RobotTemplates::Register(std::shared_ptr<const RobotModelData> model) {
    for (RobotTemplateKind kind :
         {RobotTemplateKind::Unit, RobotTemplateKind::Bot, RobotTemplateKind::Dead}) {
        std::string name = TemplateName(kind, model->values.robotId);
        // Formed before the name is moved into the template below.
        std::string path = fmt::format("{}{}", kFolder, name);
        Resources::Register(std::move(path), Template(std::move(name), [model, kind](GameObject& root) {
                                Build(root, *model, kind);
                            }));
    }
}

}  // namespace GamePlay
