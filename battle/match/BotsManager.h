#pragma once
// Fills a single-player battle with bots: on "CreateGame" (offline) it creates `botsCount` bot robots,
// each its own team, through the match controller. Its two tables (names and robot types by bot index)
// also serve the online host when the relay asks it for bots.
#include "platform/core/Component.h"

#include <array>
#include <string>

class Template;

namespace GamePlay {

class GamePlayManager;

class BotsManager : public Component {
public:
    static inline const std::array<std::string, 6> botsNames = {"Berserker", "Juggernaut",   "Warrior",
                                                                "Destroyer", "Exterminator", "D.Va"};
    static inline const std::array<std::string, 6> botsResourceNames = {"BOT_1", "BOT_2", "BOT_0",
                                                                        "BOT_1", "BOT_3", "BOT_0"};
    static constexpr int kBotsCount = 5;

    int botsCount = kBotsCount;
    Template* botPref = nullptr;  // never read
    GamePlayManager* gamePlayManager = nullptr;

    // Adds the bots to an offline battle; an online one gets its bots from the relay.
    void OnCreateGame(bool isOnline);

protected:
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
};

}  // namespace GamePlay
