#pragma once
// The battle screen "2_GameSceneMain": the event bus, the match session, the match controller, the map
// loader, the abilities manager, the pools, the wreck keeper, the score and the HUD (with the countdown
// display, the kill feed and the modal window). The map loader then loads the profile's battlefield next
// to it.
#include <functional>
#include <string>
#include <string_view>

namespace GamePlay {

struct BattleScene {
    static constexpr std::string_view kSceneName = "2_GameSceneMain";

    // Registers the scene builder; the pools' content must be loaded.
    static void Register();
    // Builds the battle screen's objects into the scene being built.
    static void Build();
    // Lets a folder above the battle add its objects to every battle screen built from now on, after
    // the battle's own; a second builder under the same name replaces the first.
    static void AddBuilder(std::string name, std::function<void()> build);
};

}  // namespace GamePlay
