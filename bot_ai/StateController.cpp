/*
 * Runs one bot's state graph and clears per-state memory whenever the state changes. Bind must
 * come first, as it supplies the agent that SetupAI switches on and off. Update does one Step,
 * where actions run before decisions, so decisions see what the actions just changed.
 */
#include "StateController.h"

#include "battle/net/ClientThing.h"
#include "battle/robot/FieldOfView.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/navigation/NavMeshAgent.h"

namespace BotAi {

void StateController::Bind(GamePlay::EnemyControll& robot) {
    enemyControll = &robot;
    enemyPos = robot.transform();
    navMeshAgent = robot.GetComponent<NavMeshAgent>();
    view = robot.GetComponentInChildren<GamePlay::FieldOfView>(true);
}

void StateController::SetupAI(bool active, const std::vector<Transform*>& waypoints) {
    aiActive = active;
    wayPointList = waypoints;
    goalPoint.reset();
    standing.Reset();
    if (navMeshAgent) navMeshAgent->SetEnabled(active);
}

void StateController::DropTarget() {
    chaseTarget.reset();
    lookPlayer = false;
}

void StateController::Update() { Step(); }

void StateController::Step() {
    if (!aiActive || !currentState) return;
    // On a client of an online battle the host decides for every bot.
    if (ClientThing::Online && !ClientThing::IsServer) return;
    // Held locally so that the loops keep walking the lists they began with, even if currentState
    // changes meanwhile.
    State* state = currentState;
    for (auto& action : state->actions) action->Act(*this);
    for (auto& transition : state->transitions) {
        if (!transition.decision) continue;
        State* selected = transition.decision->Decide(*this) ? transition.trueState : transition.falseState;
        if (TransitionToState(selected)) break;
    }
}

// A null or unchanged target returns false, which lets Step go on to the next transition; the
// timer and goal point then carry on untouched.
bool StateController::TransitionToState(State* nextState) {
    if (!nextState || nextState == currentState) return false;
    currentState = nextState;
    stateTimeElapsed = 0;
    goalPoint.reset();
    standing.Reset();
    return true;
}

bool StateController::CheckIfCountDownElapsed(float duration) {
    // Time is added per call, not per frame: two calls in a 0.02 s frame add 0.04.
    stateTimeElapsed += Time::deltaTime();
    return stateTimeElapsed >= duration;
}

}  // namespace BotAi
