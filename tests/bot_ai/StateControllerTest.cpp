// The machine's runner: the order of actions and transitions, where testing stops, the state clock,
// and when the machine does not run at all.
#include "bot_ai/Decisions.h"
#include "bot_ai/StateController.h"

#include "battle/net/ClientThing.h"
#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace BotAi;

// Runs a StateController over three hand-made states whose actions and decisions only write their
// names to a shared log. Comparing that log with an expected list shows what was run or asked, in
// which order, and where the machine stopped. Some tests call Step directly to get exactly one
// pass; others let the engine run frames, which brings in the state clock, the active flag and the
// network role.
struct Scripted : Decision {
    Scripted(std::string n, bool a, std::vector<std::string>& l) : answer(a), log(&l) { name = std::move(n); }
    bool Decide(StateController&) override {
        log->push_back(name);
        return answer;
    }
    bool answer;
    std::vector<std::string>* log;
};

// The action counterpart of Scripted. It keeps a pointer to the log, so the vector must outlive
// it.
struct Logged : ActionAi {
    Logged(std::string n, std::vector<std::string>& l) : log(&l) { name = std::move(n); }
    void Act(StateController&) override { log->push_back(name); }
    std::vector<std::string>* log;
};

class StateControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (State* s : {&a, &b, &c}) s->name = s == &a ? "A" : s == &b ? "B" : "C";
        machine = GameObject::Create("Bot")->AddComponent<StateController>();
        // The machine needs a state to start from, so this is set before it is switched on.
        machine->currentState = &a;
        machine->SetupAI(true, {});
    }
    // The network flags are static and would carry over into the next test if they were left set.
    void TearDown() override {
        ClientThing::Online = false;
        ClientThing::IsServer = false;
    }

    // A transition asking a scripted decision; "stay" leaves the slot empty, "self" names state A.
    Transition Make(const std::string& name, bool answer, State* yes, State* no) {
        return {std::make_shared<Scripted>(name, answer, log), yes, no};
    }

    Engine engine;
    // The machine and the transitions hold plain addresses of these states, so they have to stay
    // in place for the whole test.
    State a, b, c;
    StateController* machine = nullptr;
    std::vector<std::string> log;
};

struct RunnerCase {
    const char* what;
    std::vector<std::tuple<bool, char, char>> transitions;  // answer, trueState, falseState ('-' empty)
    char expectedState;
    std::vector<std::string> expectedAsked;
};

TEST_F(StateControllerTest, TestsTransitionsInOrderAndStopsAtTheFirstSwitch) {
    // In the first case d0 answers yes but names A, the current state, so testing goes on and d1
    // switches to B. In the third, d0 and d1 both select an empty slot, and only d2, answering no,
    // leads to C.
    const std::vector<RunnerCase> cases = {
        {"yes to the current state goes on", {{true, 'A', 'B'}, {true, 'B', '-'}}, 'B', {"d0", "d1"}},
        {"a switch stops the test", {{true, 'B', '-'}, {true, 'C', '-'}}, 'B', {"d0"}},
        {"an empty slot stays",
         {{false, 'B', '-'}, {true, '-', 'B'}, {false, '-', 'C'}},
         'C',
         {"d0", "d1", "d2"}},
        {"no selects falseState", {{false, 'A', 'C'}, {true, 'B', '-'}}, 'C', {"d0"}},
        {"nothing selects another state", {{true, 'A', '-'}, {false, 'C', 'A'}}, 'A', {"d0", "d1"}},
    };
    auto state = [this](char n) -> State* { return n == 'A' ? &a : n == 'B' ? &b : n == 'C' ? &c : nullptr; };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.what);
        // One machine serves all cases, so transitions, current state and log are put back before
        // each.
        a.transitions.clear();
        machine->currentState = &a;
        log.clear();
        for (size_t i = 0; i < tc.transitions.size(); ++i) {
            auto [answer, yes, no] = tc.transitions[i];
            a.transitions.push_back(Make("d" + std::to_string(i), answer, state(yes), state(no)));
        }
        machine->Step();
        EXPECT_EQ(machine->currentState, state(tc.expectedState));
        // The decisions asked show where testing stopped: one listed in the case but absent here
        // was never evaluated.
        EXPECT_EQ(log, tc.expectedAsked);
    }
}

TEST_F(StateControllerTest, RunsEveryActionBeforeTheTransitionsAndOnlyThoseOfTheCurrentState) {
    a.actions = {std::make_shared<Logged>("a1", log), std::make_shared<Logged>("a2", log)};
    b.actions = {std::make_shared<Logged>("b1", log)};
    a.transitions.push_back(Make("d", true, &b, nullptr));
    machine->Step();
    // b1 is missing although the step ended in B: the new state's actions wait for the next step.
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "a2", "d"}));
    log.clear();
    machine->Step();
    EXPECT_EQ(log, (std::vector<std::string>{"b1"}));
}

TEST_F(StateControllerTest, SwitchingResetsTheStateClockAndReportsWhetherItSwitched) {
    engine.RunFrames(3);  // a real frame time
    EXPECT_FALSE(machine->CheckIfCountDownElapsed(10));
    EXPECT_GT(machine->stateTimeElapsed, 0);
    // Switching to the current state is no switch: it returns false and leaves the clock running.
    // Null is treated as no switch too.
    EXPECT_FALSE(machine->TransitionToState(&a));
    EXPECT_GT(machine->stateTimeElapsed, 0);
    EXPECT_FALSE(machine->TransitionToState(nullptr));
    EXPECT_TRUE(machine->TransitionToState(&b));
    EXPECT_EQ(machine->stateTimeElapsed, 0);
    // Right after the reset a countdown of 0 already counts as elapsed.
    EXPECT_TRUE(machine->CheckIfCountDownElapsed(0));
}

TEST_F(StateControllerTest, DoesNotRunWhileInactiveNorOnAClientOfAnOnlineBattle) {
    a.actions = {std::make_shared<Logged>("act", log)};
    a.transitions.push_back(Make("d", true, &b, nullptr));
    machine->SetupAI(false, {});
    engine.RunFrames(2);
    EXPECT_TRUE(log.empty());

    ClientThing::Online = true;
    ClientThing::IsServer = false;
    // Active again, so only the role of client in an online battle holds the machine back now.
    machine->SetupAI(true, {});
    engine.RunFrames(2);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(machine->currentState, &a);

    ClientThing::IsServer = true;  // the host decides for its bots
    // Exactly one frame, so the action and the decision are each logged once before the machine
    // moves to B, which has neither.
    engine.RunFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"act", "d"}));
    EXPECT_EQ(machine->currentState, &b);
}

TEST_F(StateControllerTest, TheWaitingCountdownIsEachBotsOwn) {
    // Both bots reach this one decision object through state A, so a count kept inside it would be
    // shared between them.
    auto wait = std::make_shared<TimeWaitDicision>();
    wait->countdown = 0.5f;
    a.transitions.push_back({wait, &b, nullptr});
    auto* other = GameObject::Create("OtherBot")->AddComponent<StateController>();
    other->currentState = &a;
    // Only the first bot asks for a second; the second bot's count has not started.
    other->SetupAI(false, {});
    engine.RunFor(1);
    EXPECT_EQ(machine->currentState, &b);
    EXPECT_EQ(other->currentState, &a);
    other->SetupAI(true, {});
    engine.RunFrame();
    // A shared count would be past 0.5 s after the first bot's wait and would switch this bot on
    // its first frame.
    EXPECT_EQ(other->currentState, &a);
    // Together with the frame above this passes the 0.5 s countdown.
    engine.RunFor(0.6);
    EXPECT_EQ(other->currentState, &b);
    // Back in A, the first bot counts from zero again.
    ASSERT_TRUE(machine->TransitionToState(&a));
    engine.RunFrame();
    // Had the old count survived the switch, this single frame would have sent the bot straight to
    // B again.
    EXPECT_EQ(machine->currentState, &a);
}

}  // namespace
