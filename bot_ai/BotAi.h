#pragma once
// Puts the bots into the game: loads their state graph and gives every bot robot ("EnemyControll") its
// state machine; the bot roster is one of the builders of the battle screen. The game's composition
// calls Install once after the battle's content has loaded.
#include <filesystem>

namespace BotAi {

// False (with the fault logged) when the state graph has a fault; the bots then have no machine.
bool Install(const std::filesystem::path& contentDir);
// Builds the bot roster ("BotsManager") into the battle screen being built.
void BuildRoster();

}  // namespace BotAi
