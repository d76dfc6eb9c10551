/*
 * Maps class names to factories that put the matching components on a robot or wreck object. The
 * table starts with the built-in classes, and Register and Unregister change it afterwards. A
 * caller finds a factory by name and runs it with the object, the template values and the robot's
 * parts.
 */
#include "RobotClasses.h"

#include "battle/robot/DeadRobotController.h"
#include "battle/robot/EnemyControll.h"
#include "battle/robot/RobotController.h"
#include "battle/robot/RobotSkinController.h"

#include "platform/core/GameObject.h"

#include <map>

namespace GamePlay {

namespace {

using Factories = std::map<std::string, RobotClasses::Factory, std::less<>>;

// A skin controller already on the object is kept, so no second one is added.
void AddSkin(GameObject& robot) {
    if (!robot.GetComponent<RobotSkinController>()) robot.AddComponent<RobotSkinController>();
}

// The battle's own robot classes.
Factories BattleClasses() {
    Factories f;
    f.emplace("RobotController", [](GameObject& robot, const RobotTemplateValues& v, const RobotParts& p) {
        AddSkin(robot);
        auto* c = robot.AddComponent<RobotController>();
        c->SetTemplate(v, p);
        c->centerOfMass = v.centerOfMass;
    });
    f.emplace("EnemyControll", [](GameObject& robot, const RobotTemplateValues& v, const RobotParts& p) {
        AddSkin(robot);
        auto* c = robot.AddComponent<EnemyControll>();
        c->SetTemplate(v, p);
        c->wayCount = v.wayCount;
    });
    f.emplace("DeadRobotController",
              [](GameObject& wreck, const RobotTemplateValues& v, const RobotParts& p) {
                  AddSkin(wreck);
                  DeadRobotController::Create(wreck, v, p);
              });
    return f;
}

// Filled on first use, so the built-in classes are in place before Register adds or replaces one.
Factories& factories() {
    static Factories f = BattleClasses();
    return f;
}

}  // namespace

void RobotClasses::Register(std::string className, Factory factory) {
    factories().insert_or_assign(std::move(className), std::move(factory));
}

void RobotClasses::Unregister(std::string_view className) {
    if (auto it = factories().find(className); it != factories().end()) factories().erase(it);
}

// The pointer leads into the table: it ends when the name is unregistered, and registering the
// name again changes the factory behind it.
const RobotClasses::Factory* RobotClasses::Find(std::string_view className) {
    auto it = factories().find(className);
    return it == factories().end() ? nullptr : &it->second;
}

}  // namespace GamePlay
