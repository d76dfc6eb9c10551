// The state graph asset: the shipped graph loads, and every fault is one line naming the file and field.
#include "bot_ai/Actions.h"
#include "bot_ai/BotGraph.h"
#include "bot_ai/Decisions.h"

#include "battle/content/Content.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>

namespace {

using namespace BotAi;
using Json = nlohmann::ordered_json;

// Checks how a state graph is read from JSON into linked states, actions and decisions. The tests
// read the shipped graph as it stands, or parse it, change the parsed copy, write that to the temp
// directory and hand it to BotGraph::Read with the label that error lines should carry. A good
// graph comes back with its names resolved to pointers, a faulty one as null with one logged line.
// The last test goes through Load and Current, which deal with the graph in use.
std::filesystem::path ShippedGraph() { return GamePlay::DefaultContentDirectory() / "bots" / "graph.json"; }

// Parses the file anew on each call, so a test can change its copy without touching the shipped
// file or another case's input.
Json Shipped() {
    std::ifstream in(ShippedGraph());
    return Json::parse(in);
}

TEST(BotGraphTest, TheShippedGraphPatrolsChasesAndFights) {
    auto graph = BotGraph::Read(ShippedGraph(), "content/bots/graph.json");
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(graph->initialState, nullptr);
    EXPECT_EQ(graph->initialState->name, "Patrol");
    // These must be ASSERTs: the lines below dereference what Find returns for the three names.
    for (const char* name : {"Patrol", "Chase", "Fight"}) ASSERT_NE(graph->Find(name), nullptr) << name;
    // dynamic_cast gives null for an action of another class, so this also checks that "kind" was
    // mapped to the right one.
    EXPECT_NE(dynamic_cast<PatrolAction*>(graph->Find("Patrol")->actions.at(0).get()), nullptr);
    EXPECT_NE(dynamic_cast<ChaseAction*>(graph->Find("Chase")->actions.at(0).get()), nullptr);
    auto* fight = dynamic_cast<BattelAction*>(graph->Find("Fight")->actions.at(0).get());
    ASSERT_NE(fight, nullptr);
    EXPECT_GT(fight->goalDistance, 0);
    // One shared asset per name: the line-of-fire decision of Chase and Fight is the same object.
    EXPECT_EQ(graph->Find("Chase")->transitions.at(1).decision,
              graph->Find("Fight")->transitions.at(2).decision);
    for (auto& [name, state] : graph->states)
        for (auto& t : state->transitions) EXPECT_NE(t.decision, nullptr) << name;
}

TEST(BotGraphTest, ParametersLeftOutTakeTheDefaultsOfANewAsset) {
    Json j = Shipped();
    // Replaces the whole decisions object while the states stay as shipped. Besides d1 to d5 it
    // therefore has to keep the names that the states refer to, because an unresolved decision
    // name makes Read return null.
    j["decisions"] = {
        {"d1", {{"kind", "DismissDecision"}}},          {"d2", {{"kind", "SoCloseDecision"}}},
        {"d3", {{"kind", "WaitScanDecision"}}},         {"d4", {{"kind", "ExplorerDecision"}}},
        {"d5", {{"kind", "TimeWaitDicision"}}},         {"look", {{"kind", "LookDecision"}}},
        {"lineOfFire", {{"kind", "BattelDecision"}}},   {"outOfReach", {{"kind", "ResumeChaneDecision"}}},
        {"noTarget", {{"kind", "MissTargetDecision"}}}, {"giveUpChase", {{"kind", "TimeWaitDicision"}}}};
    // Assigning the whole object drops every other field the shipped action had, so goalDistance
    // below can only come from the class default.
    j["actions"]["fight"] = {{"kind", "BattelAction"}};
    j["actions"]["circle"] = {{"kind", "MoveAroundAction"}};
    const auto file = std::filesystem::temp_directory_path() / "bot_graph_defaults.json";
    // The temporary stream is closed at the end of this statement, so the text is fully on disk
    // before Read opens the file.
    std::ofstream(file) << j.dump();
    auto graph = BotGraph::Read(file, "defaults.json");
    ASSERT_NE(graph, nullptr);
    // The casts are to references: a decision of the wrong class throws std::bad_cast, and a
    // missing name throws from at(), so neither can pass unnoticed.
    EXPECT_EQ(dynamic_cast<DismissDecision&>(*graph->decisions.at("d1")).enemyDistance, 3);
    EXPECT_EQ(dynamic_cast<SoCloseDecision&>(*graph->decisions.at("d2")).stopDistance, 3);
    EXPECT_EQ(dynamic_cast<WaitScanDecision&>(*graph->decisions.at("d3")).stopDistance, 1);
    EXPECT_EQ(dynamic_cast<ExplorerDecision&>(*graph->decisions.at("d4")).maxCount, 10);
    EXPECT_EQ(dynamic_cast<TimeWaitDicision&>(*graph->decisions.at("d5")).countdown, 10);
    EXPECT_EQ(dynamic_cast<ResumeChaneDecision&>(*graph->decisions.at("outOfReach")).stopDistance, 3);
    EXPECT_EQ(dynamic_cast<BattelAction&>(*graph->actions.at("fight")).goalDistance, 40);
    auto& circle = dynamic_cast<MoveAroundAction&>(*graph->actions.at("circle"));
    EXPECT_EQ(circle.RotateSpeed, 5);
    EXPECT_FLOAT_EQ(circle.Radius, 0.1f);
    std::filesystem::remove(file);
}

struct FaultCase {
    const char* expected;  // the whole error line after "graph.json: "
    // Breaks one thing, in place, in a fresh copy of the shipped graph.
    std::function<void(Json&)> spoil;
};

TEST(BotGraphTest, EachFaultIsOneLineNamingTheFileAndTheField) {
    // Each expected text is the JSON path of the fault, with list positions counted from 0, then
    // what is wrong. Emptying "states" also leaves initialState naming nothing, yet one line is
    // expected, so the reader must stop at the first fault and not report what follows from it.
    const std::vector<FaultCase> cases = {
        {"decisions.look.kind names no decision kind \"SeeDecision\"",
         [](Json& j) { j["decisions"]["look"]["kind"] = "SeeDecision"; }},
        {"actions.chase.kind names no action kind \"RunAction\"",
         [](Json& j) { j["actions"]["chase"]["kind"] = "RunAction"; }},
        {"states.Patrol.transitions[0].decision names no decision \"glance\"",
         [](Json& j) { j["states"]["Patrol"]["transitions"][0]["decision"] = "glance"; }},
        {"states.Chase.transitions[1].trueState names no state \"Attack\"",
         [](Json& j) { j["states"]["Chase"]["transitions"][1]["trueState"] = "Attack"; }},
        {"states.Fight.actions[0] names no action \"dance\"",
         [](Json& j) { j["states"]["Fight"]["actions"][0] = "dance"; }},
        {"states.Patrol has no transitions", [](Json& j) { j["states"]["Patrol"].erase("transitions"); }},
        {"states.Chase.transitions[0] has no decision",
         [](Json& j) { j["states"]["Chase"]["transitions"][0].erase("decision"); }},
        {"decisions.outOfReach.enemyDistance is negative",
         [](Json& j) { j["decisions"]["outOfReach"]["enemyDistance"] = -1; }},
        {"actions.fight has an unknown field goalDistanse",
         [](Json& j) { j["actions"]["fight"]["goalDistanse"] = 10; }},
        {"the file has no initialState", [](Json& j) { j.erase("initialState"); }},
        {"initialState names no state \"Sleep\"", [](Json& j) { j["initialState"] = "Sleep"; }},
        {"states has no state", [](Json& j) { j["states"] = Json::object(); }},
    };
    const auto file = std::filesystem::temp_directory_path() / "bot_graph_fault.json";
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.expected);
        // Parsed again for each case, otherwise the faults of earlier cases would add up.
        Json j = Shipped();
        tc.spoil(j);
        std::ofstream(file, std::ios::trunc) << j.dump();
        LogCapture log;
        // The second argument, not the temp path, is what the error line must begin with.
        EXPECT_EQ(BotGraph::Read(file, "content/bots/graph.json"), nullptr);
        // Has to stop the test on a mismatch, since the next line indexes the first entry.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].text, std::string("content/bots/graph.json: ") + tc.expected);
    }
    std::filesystem::remove(file);
}

TEST(BotGraphTest, AMissingGraphFailsTheLoadAndKeepsTheGraphInUse) {
    ASSERT_TRUE(BotGraph::Load(GamePlay::DefaultContentDirectory()));
    auto inUse = BotGraph::Current();
    // Nothing is written below this directory, so the load finds no bots/graph.json in it.
    const auto dir = std::filesystem::temp_directory_path() / "bot_graph_empty" / "content";
    std::filesystem::create_directories(dir);
    LogCapture log;
    EXPECT_FALSE(BotGraph::Load(dir));
    EXPECT_EQ(log.Count(LogLevel::Error, "content/bots/graph.json: cannot be read"), 1);
    // A failed load must leave the very same graph object current, not an equal copy or null.
    EXPECT_EQ(BotGraph::Current(), inUse);
}

}  // namespace
