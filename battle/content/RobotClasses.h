#pragma once
// What a robot template hands to the robot class that runs it: the template values and the parts.
// Robot classes register a factory under the class name a template gives; a copy of the template calls
// it once its object tree is built. The battle's classes ("RobotController", "EnemyControll",
// "DeadRobotController") are registered from the start. When no factory is registered under the name,
// the copy carries a RobotTemplateData instead, holding the same values and parts, so that every
// template builds and can be inspected.
#include "platform/core/Component.h"
#include "platform/math/Vector.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class AudioSource;
class GameObject;
class MeshRenderer;
class Transform;

namespace GamePlay {

// The values a robot model sets (the rest of a robot's state starts from the class's defaults).
struct RobotTemplateValues {
    int robotId = 0;                 // indexes the characteristics and healing tables; names the wreck
    float angleFieldOfView = 75;     // degrees, full opening of the target sensor
    float rotationBodySpeed = 3.5f;  // body turning rate
    float rotationHeadSpeed = 6;     // turret turning rate (interpolation factor per second)
    float complexity = 0;            // seconds added to the pause between two shots
    float acceleration = 35;         // world units/s², of the movement model and the nav agent
    Vector3 centerOfMass{0, -2, 0};  // given to the body when the robot starts (local, unscaled)
    int wayCount = 0;                // bots: waypoints each bot picks at random
    float findNewTargetsDelay = 2;   // seconds between two refreshes of the target sensor
    uint32_t targetMask = 0;         // layers the target sensor searches
    uint32_t obstacleMask = 0;       // layers that block the target sensor's line of sight
};

// The parts of one robot copy; all belong to its own object tree. Null/empty where a model has none
// (only `accelerationEffect` and `dirtEffectMeshes` may be missing from a robot; a wreck has none).
struct RobotParts {
    Transform* aimRoot = nullptr;       // turret aiming pivot; its yaw is the aim
    Transform* robotHead = nullptr;     // visible head/turret, follows aimRoot
    Transform* bulletSpawn = nullptr;   // gun muzzle: carries the tracer LineRenderer and the gun sound
    Transform* rocketSpawn = nullptr;   // rocket muzzle: launch particles and launch sound below it
    GameObject* shootEffect = nullptr;  // muzzle flash, hidden between shots
    GameObject* accelerationEffect = nullptr;     // acceleration particles and sound
    std::vector<MeshRenderer*> dirtEffectMeshes;  // dust meshes with the material vector "_Direction"
    AudioSource* healingAudioSource = nullptr;
    AudioSource* motorSound = nullptr;
    GameObject* immortalEffect = nullptr;  // shown while the robot is protected after a spawn
    GameObject* visionCone = nullptr;      // carrier of the target sensor and its new-target sound
};

struct RobotClasses {
    using Factory = std::function<void(GameObject& robot, const RobotTemplateValues&, const RobotParts&)>;

    // Registers (or replaces) the factory of a robot class.
    static void Register(std::string className, Factory factory);
    static void Unregister(std::string_view className);
    // The factory of a class, or null.
    static const Factory* Find(std::string_view className);
};

// Stand-in for a robot class that is not registered: the values and parts the class would receive.
class RobotTemplateData : public Component {
public:
    std::string robotClass;  // the class the template names
    RobotTemplateValues values;
    RobotParts parts;
};

}  // namespace GamePlay
