#pragma once
// Robot models. Each robot file describes one model and gives three templates in the "Robots/"
// folder of the resources: "UNIT_k" (the player's robot), "BOT_k" (bots and remote players) and
// "Dead_k" (its wreck), k being the model's robotId. A copy of a template is the model's low-poly
// look (boxes, cylinders and spheres with skin-able materials), its parts, a collider on the layer
// "Unit" with a Rigidbody (a bot also has a NavMeshAgent), and the robot class the template names.
#include "ContentModel.h"
#include "RobotClasses.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace GamePlay {

enum class RobotTemplateKind { Unit, Bot, Dead };

// Paths of the parts below the robot's root ("Head/Gun/Muzzle").
struct RobotPartPaths {
    std::string aimRoot, robotHead, bulletSpawn, rocketSpawn, shootEffect, accelerationEffect,
        healingAudioSource, motorSound, immortalEffect, visionCone;
    std::vector<std::string> dirtEffectMeshes;
};

struct RobotModelData {
    std::string file;   // how messages name the file
    std::string model;  // "tank", "armoured car", ...
    std::string title;
    RobotTemplateValues values;
    std::string unitClass, botClass, deadClass;
    Vector3 colliderCenter, colliderSize;  // local to the root, world units
    float mass = 1;
    float agentRadius = 0, agentHeight = 0;  // world units
    std::vector<NodeData> nodes;
    RobotPartPaths parts;
    Color wreckTint = Color::white();  // multiplies the colours of the look in the wreck
    std::vector<NodeData> wreckNodes;  // the wreck's own additions (fire, smoke)
};

struct RobotTemplates {
    static constexpr std::string_view kFolder = "Robots/";
    // Robot ids index the robot types' tables, which are short.
    static constexpr int kMaxRobotId = 99;

    // "UNIT_0", "BOT_0", "Dead_0".
    static std::string TemplateName(RobotTemplateKind kind, int robotId);

    // Reads a robot file's JSON; throws ContentError on the first fault.
    static RobotModelData Read(const ContentNode& root);
    // Builds a copy of one of the model's templates into `root`.
    static void Build(GameObject& root, const RobotModelData& model, RobotTemplateKind kind);
    // Registers the model's three templates under "Robots/".
    static void Register(std::shared_ptr<const RobotModelData> model);
    // Finds the parts in a built copy (a wreck's are all empty).
    static RobotParts FindParts(GameObject& robot, const RobotPartPaths& paths);
};

}  // namespace GamePlay
