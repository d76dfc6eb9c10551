#pragma once
// The battle screen "2_GameSceneMain": the event bus, the match session, the match controller, the map
// loader, the abilities manager, the pools, the wreck keeper, the score and the HUD (with the countdown
// display, the kill feed and the modal window). The map loader then loads the profile's battlefield next
// to it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace GamePlay {

struct BattleScene {
    static constexpr std::string_view kSceneName = "2_GameSceneMain";

    // Registers the scene builder; the pools' content must be loaded.
    static void Register();
    // Builds the battle screen's objects into the scene being built.
    static void Build();
    // The builders of the folders above the battle, run in this order after the battle's own objects in
    // every battle screen built from now on; replaces the earlier list. The game's one composition
    // (app/Composition) sets it.
    static void SetBuilders(std::vector<std::function<void()>> builders);
};

}  // namespace GamePlay
