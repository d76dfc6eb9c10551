#include "BotAi.h"

#include "BotGraph.h"
#include "StateController.h"

#include "battle/content/RobotClasses.h"
#include "battle/match/BotsManager.h"
#include "battle/robot/EnemyControll.h"
#include "platform/core/GameObject.h"

namespace BotAi {

namespace {

// The battle's own factory of the bot robot class, taken once so that a second Install does not wrap
// the wrapper.
const GamePlay::RobotClasses::Factory& BattleFactory() {
    static const GamePlay::RobotClasses::Factory factory = [] {
        const auto* f = GamePlay::RobotClasses::Find("EnemyControll");
        return f ? *f : GamePlay::RobotClasses::Factory{};
    }();
    return factory;
}

// A bot robot: the machine first, so that the robot finds it when it wakes.
void MakeBot(GameObject& robot, const GamePlay::RobotTemplateValues& values,
             const GamePlay::RobotParts& parts) {
    auto* machine = robot.AddComponent<StateController>();
    if (const auto& factory = BattleFactory()) factory(robot, values, parts);
    if (auto* enemy = robot.GetComponent<GamePlay::EnemyControll>()) machine->Bind(*enemy);
    machine->graph = BotGraph::Current();
    machine->currentState = machine->graph ? machine->graph->initialState : nullptr;
}

}  // namespace

void BuildRoster() { GameObject::Create("BotsManager")->AddComponent<GamePlay::BotsManager>(); }

bool Install(const std::filesystem::path& contentDir) {
    const bool loaded = BotGraph::Load(contentDir);
    BattleFactory();
    GamePlay::RobotClasses::Register("EnemyControll", &MakeBot);
    return loaded;
}

}  // namespace BotAi
