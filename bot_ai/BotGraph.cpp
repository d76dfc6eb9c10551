/*
 * Reads a bot graph file into a BotGraph and holds the one that new bots are given. Load works out
 * the path and a short name for messages, Read parses the file and catches faults, and ReadGraph
 * builds decisions and actions before the states that refer to them. Fail throws from wherever a
 * fault is found, so a half-built graph is dropped on the way out, and Load replaces the current
 * graph only after a complete read.
 */
#include "BotGraph.h"

#include "Actions.h"
#include "Decisions.h"

#include "battle/content/ContentReader.h"
#include "platform/core/Log.h"

#include <fmt/format.h>

#include <functional>
#include <system_error>

namespace BotAi {

namespace {

using GamePlay::ContentError;
using GamePlay::ContentNode;

// The static is built on the first call, so start-up order does not matter. Returning a reference
// lets SetCurrent assign to the same pointer that Current copies.
std::shared_ptr<BotGraph>& CurrentGraph() {
    static std::shared_ptr<BotGraph> graph;
    return graph;
}

// An absent key gives `otherwise`, zero is accepted, and a negative value is a fault on that key.
// It also reads amounts that are not lengths, such as the seconds of `countdown`.
float Distance(const ContentNode& asset, std::string_view key, float otherwise) {
    if (!asset.Has(key)) return otherwise;
    const float value = asset[key].Number();
    if (value < 0) asset[key].Fail("is negative");
    return value;
}

// Each asset gets its own object, and the struct's initialisers double as the defaults: a
// DismissDecision without `enemyDistance` passes its own 3 as the fallback and keeps it. The kind
// strings must match the file letter for letter, so respelling one here rejects graphs that use
// it.
std::shared_ptr<Decision> ReadDecision(const ContentNode& asset) {
    const std::string kind = asset["kind"].String();
    if (kind == "LookDecision") {
        auto d = std::make_shared<LookDecision>();
        d->radius = Distance(asset, "radius", d->radius);
        return d;
    }
    if (kind == "BattelDecision") {
        auto d = std::make_shared<BattelDecision>();
        if (asset.Has("hiToEsc")) d->hiToEsc = asset["hiToEsc"].Integer();
        return d;
    }
    if (kind == "DismissDecision") {
        auto d = std::make_shared<DismissDecision>();
        d->enemyDistance = Distance(asset, "enemyDistance", d->enemyDistance);
        return d;
    }
    if (kind == "MissTargetDecision") {
        return std::make_shared<MissTargetDecision>();
    }
    if (kind == "SoCloseDecision") {
        auto d = std::make_shared<SoCloseDecision>();
        d->stopDistance = Distance(asset, "stopDistance", d->stopDistance);
        return d;
    }
    if (kind == "WaitScanDecision") {
        auto d = std::make_shared<WaitScanDecision>();
        d->stopDistance = Distance(asset, "stopDistance", d->stopDistance);
        return d;
    }
    if (kind == "ResumeChaneDecision") {
        auto d = std::make_shared<ResumeChaneDecision>();
        d->stopDistance = Distance(asset, "stopDistance", d->stopDistance);
        return d;
    }
    if (kind == "ExplorerDecision") {
        auto d = std::make_shared<ExplorerDecision>();
        if (asset.Has("maxCount")) d->maxCount = asset["maxCount"].Integer();
        return d;
    }
    if (kind == "TimeWaitDicision") {
        auto d = std::make_shared<TimeWaitDicision>();
        d->countdown = Distance(asset, "countdown", d->countdown);
        return d;
    }
    // Fail does not return, which is why no value follows it.
    asset["kind"].Fail(fmt::format("names no decision kind \"{}\"", kind));
}

std::shared_ptr<ActionAi> ReadAction(const ContentNode& asset) {
    const std::string kind = asset["kind"].String();
    if (kind == "ChaseAction") {
        return std::make_shared<ChaseAction>();
    }
    if (kind == "FindeLastPosAction") {
        return std::make_shared<FindeLastPosAction>();
    }
    if (kind == "BattelAction") {
        auto a = std::make_shared<BattelAction>();
        a->goalDistance = Distance(asset, "goalDistance", a->goalDistance);
        return a;
    }
    if (kind == "MoveAroundAction") {
        auto a = std::make_shared<MoveAroundAction>();
        // Read without the negative check because the sign has a meaning: at -5 the angle shrinks
        // each frame and the bot circles the other way round.
        a->RotateSpeed = asset.Number("RotateSpeed", a->RotateSpeed);
        a->Radius = Distance(asset, "Radius", a->Radius);
        return a;
    }
    if (kind == "EscapeAction") {
        return std::make_shared<EscapeAction>();
    }
    if (kind == "ExplorerAction") {
        auto a = std::make_shared<ExplorerAction>();
        if (asset.Has("waypoints")) a->waypoints = asset["waypoints"].String();
        return a;
    }
    if (kind == "PatrolAction") {
        auto a = std::make_shared<PatrolAction>();
        a->reachDistance = Distance(asset, "reachDistance", a->reachDistance);
        a->wanderDistance = Distance(asset, "wanderDistance", a->wanderDistance);
        return a;
    }
    asset["kind"].Fail(fmt::format("names no action kind \"{}\"", kind));
}

// Hands out the asset itself, not a copy, so two states naming the same asset share one object and
// its parameters. An unknown name is reported on the field that refers to it.
template <class T>
std::shared_ptr<T> Named(const std::map<std::string, std::shared_ptr<T>>& assets, const ContentNode& field,
                         const char* what) {
    const std::string name = field.String();
    auto it = assets.find(name);
    if (it == assets.end()) field.Fail(fmt::format("names no {} \"{}\"", what, name));
    return it->second;
}

// The returned pointer is borrowed from the graph's `states` map and must not outlive that graph.
State* StateNamed(const BotGraph& graph, const ContentNode& field) {
    const std::string name = field.String();
    State* state = graph.Find(name);
    if (!state) field.Fail(fmt::format("names no state \"{}\"", name));
    return state;
}

std::shared_ptr<BotGraph> ReadGraph(const ContentNode& root) {
    auto graph = std::make_shared<BotGraph>();
    for (auto& [name, asset] : root["decisions"].Fields()) {
        auto decision = ReadDecision(asset);
        decision->name = name;
        graph->decisions.emplace(name, std::move(decision));
    }
    for (auto& [name, asset] : root["actions"].Fields()) {
        auto action = ReadAction(asset);
        action->name = name;
        graph->actions.emplace(name, std::move(action));
    }
    const auto states = root["states"].Fields();
    // Caught here so that an empty table is reported as such, not as an unknown `initialState`
    // further down.
    if (states.empty()) root["states"].Fail("has no state");
    // Every state exists before the transitions name them.
    for (auto& [name, node] : states) {
        auto state = std::make_unique<State>();
        state->name = name;
        // Held through unique_ptr, a State keeps its address for the life of the graph, which the
        // raw pointers in transitions and `initialState` rely on.
        graph->states.emplace(name, std::move(state));
    }
    for (auto& [name, node] : states) {
        State& state = *graph->states.at(name);
        if (node.Has("sceneGizmoColor")) state.sceneGizmoColor = node["sceneGizmoColor"].Colour();
        for (auto& item : node["actions"].Items())
            state.actions.push_back(Named(graph->actions, item, "action"));
        for (auto& item : node["transitions"].Items()) {
            Transition t;
            t.decision = Named(graph->decisions, item["decision"], "decision");
            // Either branch may be left out; its pointer then keeps the value a new Transition
            // starts with.
            if (auto f = item.Find("trueState")) t.trueState = StateNamed(*graph, *f);
            if (auto f = item.Find("falseState")) t.falseState = StateNamed(*graph, *f);
            state.transitions.push_back(std::move(t));
        }
    }
    // Resolved last, since the name can only be found once the states are in the map.
    graph->initialState = StateNamed(*graph, root["initialState"]);
    return graph;
}

}  // namespace

State* BotGraph::Find(const std::string& name) const {
    auto it = states.find(name);
    return it == states.end() ? nullptr : it->second.get();
}

// Only a ContentError becomes a logged line and null; an exception of another type would pass on
// to the caller.
std::shared_ptr<BotGraph> BotGraph::Read(const std::filesystem::path& file, const std::string& shownName) {
    try {
        return ContentNode::ReadFile(file, shownName, &ReadGraph);
    } catch (const ContentError& e) {
        Debug::LogError(e.what());
        return nullptr;
    }
}

bool BotGraph::Load(const std::filesystem::path& contentDir) {
    std::filesystem::path base = contentDir.lexically_normal();
    // A trailing slash survives normalising and leaves the last component empty. For
    // "game/content/" the parent path is "game/content", so messages show
    // "content/bots/graph.json"; without this step the folder name would be missing from them.
    if (base.filename().empty()) base = base.parent_path();
    const std::string shown = (base.filename() / "bots" / "graph.json").generic_string();
    auto graph = Read(contentDir / "bots" / "graph.json", shown);
    // Returning before SetCurrent leaves a graph loaded earlier in use.
    if (!graph) return false;
    SetCurrent(std::move(graph));
    return true;
}

// Returns a shared copy, so a bot that keeps it also keeps its states alive after SetCurrent has
// put another graph in place.
std::shared_ptr<BotGraph> BotGraph::Current() { return CurrentGraph(); }

void BotGraph::SetCurrent(std::shared_ptr<BotGraph> graph) { CurrentGraph() = std::move(graph); }

}  // namespace BotAi
