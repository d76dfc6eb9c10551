#pragma once
// The state machine of one bot: every frame it runs the actions of its current state, then tests the
// state's transitions in order and switches at the first one that selects another state. It runs only
// where this device decides for the bot (single player, or the host of an online battle) and while
// the robot may move (`SetupAI`).
#include "BotGraph.h"
#include "Patrol.h"
#include "StateMachine.h"
#include "StuckWatch.h"

#include "battle/robot/EnemyControll.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/math/Vector.h"

#include <optional>
#include <vector>

class GameObject;
class NavMeshAgent;
class Transform;

namespace GamePlay {
class FieldOfView;
}

namespace BotAi {

class StateController : public Component, public GamePlay::IBotStateController {
public:
    // A bot whose agent has stood this long (blocked by others, or at the mesh's nearest point to an
    // unreachable goal) gives its goal point up.
    static constexpr float kStuckTime = 1.5f;      // seconds
    static constexpr float kStandingSpeed = 0.5f;  // world units/s

    std::shared_ptr<BotGraph> graph;  // keeps the states alive while the bot runs them
    State* currentState = nullptr;
    NavMeshAgent* navMeshAgent = nullptr;
    GamePlay::EnemyControll* enemyControll = nullptr;
    Transform* enemyPos = nullptr;  // the bot's own transform
    GamePlay::FieldOfView* view = nullptr;
    Ref<GameObject> chaseTarget;  // the opponent the bot picked; none once its object is gone
    bool lookPlayer = false;
    Vector3 lastPosPlayer, escPos;  // read by decisions and actions; the bot logic never writes them
    int countCircle = 0;            // read by ExplorerDecision; the bot logic never writes it
    std::vector<Transform*> wayPointList;
    float stateTimeElapsed = 0;
    bool aiActive = false;

    // What the bot's own actions remember between frames (the assets are shared by every bot).
    std::optional<Vector3> goalPoint;      // BattelAction: the ground point the bot heads for
    Patrol patrol{Patrol::Order::InTurn};  // PatrolAction: the waypoint of `wayPointList` it heads for
    Vector3 circleCentre;                  // MoveAroundAction
    float circleAngle = 0;                 // MoveAroundAction, radians
    StuckWatch standing{kStuckTime, kStandingSpeed};  // the agent not moving toward the goal point

    // Finds the robot's parts: its EnemyControll, transform, navigation agent and sight sensor.
    void Bind(GamePlay::EnemyControll& robot);

    // IBotStateController
    void SetupAI(bool active, const std::vector<Transform*>& waypoints) override;
    GameObject* ChaseTarget() const override { return chaseTarget.get(); }
    bool LookPlayer() const override { return lookPlayer; }
    void DropTarget() override;

    // One step of the machine, as Update runs it.
    void Step();
    // Switches to `nextState` when it differs from the current one (resetting `stateTimeElapsed`).
    bool TransitionToState(State* nextState);
    // Adds the frame time to `stateTimeElapsed`; true once it has reached `duration`.
    bool CheckIfCountDownElapsed(float duration);

protected:
    void Update() override;
};

}  // namespace BotAi
