#pragma once
// The bots' state graph, read from content/bots/graph.json: named decisions and actions with their
// parameters, the states with their action and transition lists, and the state a bot starts in. Every
// fault is one error line naming the file and the field; a faulty file gives no graph.
#include "StateMachine.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace BotAi {

struct BotGraph {
    std::map<std::string, std::shared_ptr<Decision>> decisions;
    std::map<std::string, std::shared_ptr<ActionAi>> actions;
    std::map<std::string, std::unique_ptr<State>> states;
    State* initialState = nullptr;

    // The state of that name, or null.
    State* Find(const std::string& name) const;

    // Reads a graph file; null (with the fault logged) when it has one. `shownName` is how fault lines
    // name the file.
    static std::shared_ptr<BotGraph> Read(const std::filesystem::path& file, const std::string& shownName);
    // Reads `contentDir`/bots/graph.json into the graph the bots use; false on a fault.
    static bool Load(const std::filesystem::path& contentDir);
    // The graph the bots use, or null before a successful Load.
    static std::shared_ptr<BotGraph> Current();
    static void SetCurrent(std::shared_ptr<BotGraph> graph);
};

}  // namespace BotAi
