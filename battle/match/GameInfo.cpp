/*
 * Answers the battle's questions about the player, the session and the relay by fetching the
 * registered profile store and walking down its optional records. Each getter tests every link on
 * the way to its value and returns a default the battle can run with when one is missing. The
 * relay getters take their values from the started-game record first and turn to settings or
 * constants after that. ReduceBots is the one function here that changes the store.
 */
#include "GameInfo.h"

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "profile/GlobalStrings.h"
#include "profile/PlayerInfoManager.h"

namespace GamePlay {

PlayerInfoManager* GameInfo::InfoManager() { return PlayerInfoManager::registered(); }

const BattleParamsData* GameInfo::BattleParams() {
    PlayerInfoManager* store = InfoManager();
    // The pointer refers to the store's own record, so use it at once and don't hold it while that
    // record may be replaced or cleared.
    return store && store->battleParamsData ? &*store->battleParamsData : nullptr;
}

std::string GameInfo::GetPlayerRobotId() {
    PlayerInfoManager* store = InfoManager();
    if (!store || store->activeRobot.empty()) return std::string(GlobalUnitName::unit0);
    return store->activeRobot;
}

int GameInfo::GetSkinsCount() {
    PlayerInfoManager* store = InfoManager();
    return store ? static_cast<int>(store->robotSkins.size()) : 0;
}

int GameInfo::GetPlayerRobotSkinId() {
    PlayerInfoManager* store = InfoManager();
    return store ? store->activeSkin : 0;
}

std::optional<std::string> GameInfo::GetPlayerRobotSkin() { return GetRobotSkin(GetPlayerRobotSkinId()); }

std::optional<std::string> GameInfo::GetRobotSkin(int skinId) {
    PlayerInfoManager* store = InfoManager();
    // Ids of zero or less mean the robot's own look, so entry 0 is never returned. With three
    // entries, ids 1 and 2 give a name, while 3 logs the warning and gives none.
    if (skinId <= 0 || !store || store->robotSkins.empty()) return std::nullopt;
    if (skinId >= static_cast<int>(store->robotSkins.size())) {
        Debug::LogWarning("skin {} is not among the {} skin pictures; the robot keeps its own look", skinId,
                          store->robotSkins.size());
        return std::nullopt;
    }
    return store->robotSkins[static_cast<size_t>(skinId)];
}

bool GameInfo::IsSinglePlayer() {
    PlayerInfoManager* store = InfoManager();
    return store ? store->singlePlayer : true;
}

bool GameInfo::IsAr() {
    PlayerInfoManager* store = InfoManager();
    return store && store->isAr;
}

std::string GameInfo::GetUserName() {
    PlayerInfoManager* store = InfoManager();
    if (store && store->clientInfoData && store->clientInfoData->player_info)
        return store->clientInfoData->player_info->username;
    return "Local player";
}

int GameInfo::GetMapId() {
    PlayerInfoManager* store = InfoManager();
    return store ? store->activeArena : 0;
}

bool GameInfo::GetBoost() {
    PlayerInfoManager* store = InfoManager();
    return store && store->plasmaCurrency > 0;
}

bool GameInfo::GetBots() {
    PlayerInfoManager* store = InfoManager();
    return store && store->clientInfoData && store->clientInfoData->player_info &&
           store->clientInfoData->player_info->currency_nano > 0;
}

bool GameInfo::ReduceBots() {
    if (!GetBots()) return false;
    // No link is tested here because GetBots has just checked them all, and also that the count is
    // above zero, so it can't go negative. From 2, three calls return true, true, false.
    InfoManager()->clientInfoData->player_info->currency_nano -= 1;
    return true;
}

namespace {
const SettingKey kFallbackTokenSetting{"relay.fallback_token"};
const SettingKey kFallbackIpSetting{"relay.fallback_ip"};
}  // namespace

int GameInfo::GetToken() {
    PlayerInfoManager* store = InfoManager();
    // The token needs only the started-game record. GetIp and GetPort also need its relay, so
    // without a relay the game's token is used with the fallback address and port.
    if (store && store->gameStartedEventData) return store->gameStartedEventData->token;
    return static_cast<int>(Settings::GetInt(kFallbackTokenSetting.name, kFallbackToken));
}

std::string GameInfo::GetIp() {
    PlayerInfoManager* store = InfoManager();
    if (store && store->gameStartedEventData && store->gameStartedEventData->relay)
        return store->gameStartedEventData->relay->ip;
    return Settings::GetString(kFallbackIpSetting.name, kFallbackIp);
}

int GameInfo::GetPort() {
    PlayerInfoManager* store = InfoManager();
    if (store && store->gameStartedEventData && store->gameStartedEventData->relay)
        return store->gameStartedEventData->relay->port;
    return kFallbackPort;
}

}  // namespace GamePlay
