#pragma once
// Puts the bots into the game: loads their state graph, gives every bot robot ("EnemyControll") its
// state machine, and adds the bot roster and the robot finder to every battle screen. The program calls
// Install once after the battle's content has loaded: app/main.cpp calls
// `BotAi::Install(options.contentDir)` right after `GamePlay::LoadContent` (exit 1 when it fails).
#include <filesystem>

namespace BotAi {

// False (with the fault logged) when the state graph has a fault; the bots then have no machine.
bool Install(const std::filesystem::path& contentDir);

}  // namespace BotAi
