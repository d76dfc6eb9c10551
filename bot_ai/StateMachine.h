#pragma once
// The assets of a bot's state machine. Actions and decisions are shared: one asset serves many states
// and many bots at once, so whatever a bot must remember on its own lives on its StateController.
#include "platform/math/Color.h"

#include <memory>
#include <string>
#include <vector>

namespace BotAi {

class StateController;
struct State;

// Something a state does every frame.
struct ActionAi {
    virtual ~ActionAi() = default;
    virtual void Act(StateController& controller) = 0;
    std::string name;  // the asset's name in the graph
};

// A yes/no question a transition asks.
struct Decision {
    virtual ~Decision() = default;
    virtual bool Decide(StateController& controller) = 0;
    std::string name;  // the asset's name in the graph
};

// Names the state to go to on yes and on no; null (or the current state) means stay.
struct Transition {
    std::shared_ptr<Decision> decision;
    State* trueState = nullptr;
    State* falseState = nullptr;
};

struct State {
    std::string name;
    std::vector<std::shared_ptr<ActionAi>> actions;  // run in order every frame
    std::vector<Transition> transitions;             // tested in order after the actions
    Color sceneGizmoColor{0.5f, 0.5f, 0.5f, 1};      // editor colour only (grey)
};

}  // namespace BotAi
