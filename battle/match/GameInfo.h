#pragma once
// How the battle reads the player's profile: a read-only facade over the profile store, with the
// fallbacks used when the store or one of its records is absent. Every call reads the store afresh.
#include <optional>
#include <string>

class PlayerInfoManager;
struct BattleParamsData;

namespace GamePlay {

enum GlobalArenaIds { ARENA_FOREST = 0, ARENA_PLAZA = 1, ARENA_DAM = 2, ARENA_CITY = 3 };

struct GameInfo {
    // The store's battle parameters, or null.
    static const BattleParamsData* BattleParams();
    // The profile store, or null when there is none (it is never created from here).
    static PlayerInfoManager* InfoManager();

    static std::string GetPlayerRobotId();
    static int GetSkinsCount();
    static int GetPlayerRobotSkinId();
    // Skin texture names; none for the robot's own look.
    static std::optional<std::string> GetPlayerRobotSkin();
    static std::optional<std::string> GetRobotSkin(int skinId);
    static bool IsSinglePlayer();
    static bool IsAr();
    static std::string GetUserName();
    static int GetMapId();
    static bool GetBoost();
    static bool GetBots();
    static bool ReduceBots();

    // The relay of the started game; settings give the fallbacks ("relay.fallback_token",
    // "relay.fallback_ip"; the port falls back to 25357).
    static int GetToken();
    static std::string GetIp();
    static int GetPort();

    static constexpr int kFallbackToken = 100;
    static constexpr const char* kFallbackIp = "::ffff:127.0.0.1";
    static constexpr int kFallbackPort = 25357;
};

}  // namespace GamePlay
