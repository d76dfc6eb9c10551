#pragma once
// The records that travel in backend calls and events, field by field in wire order. The profile store keeps
// the same records in memory and writes some of them to the device (the storage form of RecordJson.h).
//
// A nested record, a map and an optional value may each be absent: callers test them before use (the
// battle falls back to its constants when `battle_params` or `relay` is absent, the hangar hides prices when
// `prices.units` is absent). A text that was absent or null reads as "". Lists keep the server's order;
// for robots and arenas the position is the number. Maps are looked up by key only, so they are std::map.
#include "RecordJson.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// ---- Sign-in ------------------------------------------------------------------------------------------

// Facts about the client, sent inside every sign-in request (the name is the server's).
struct AuthCommonResponse {
    int32_t protocol_version = 0;
    std::string
        locale{};  // English name of the system language: "English", "Russian", "ChineseSimplified", ...
    bool ar_compatible = false;
    std::string device_os{};  // "Android" or "iOS"
};
BRASMORIA_RECORD(AuthCommonResponse, protocol_version, locale, ar_compatible, device_os)

// A Game Center identity-verification result, each value as Game Center returns it.
struct GcIdentity {
    std::string publicKeyUrl{};
    std::string timestamp{};  // the 64-bit timestamp as decimal text
    std::string signature{};
    std::string salt{};
    std::string playerId{};
    std::string alias{};
    std::string bundleId{};
};
BRASMORIA_RECORD(GcIdentity, publicKeyUrl, timestamp, signature, salt, playerId, alias, bundleId)

struct AuthLocalRequest {
    std::string device_id{};
    std::string pass{};  // the client pass; never logged
    std::optional<AuthCommonResponse> client_info{};
};
BRASMORIA_RECORD(AuthLocalRequest, device_id, pass, client_info)

struct AuthGPGRequest {
    std::string device_id{};
    std::string pass{};
    std::string auth_code{};  // one-time server auth code from Play Games; never logged
    std::optional<AuthCommonResponse> client_info{};
};
BRASMORIA_RECORD(AuthGPGRequest, device_id, pass, auth_code, client_info)

struct AuthGCRequest {
    std::string device_id{};
    std::string pass{};
    std::optional<GcIdentity> gc_identity{};  // never logged
    std::optional<AuthCommonResponse> client_info{};
};
BRASMORIA_RECORD(AuthGCRequest, device_id, pass, gc_identity, client_info)

// ---- Profile --------------------------------------------------------------------------------------------

struct PlayerInfoData {
    std::string public_id{};  // "A-" and a six-character number; friend requests address a player by it
    std::string username{};
    int32_t currency_parts = 0;   // spare parts
    int32_t currency_nano = 0;    // nanobots
    int32_t currency_plasma = 0;  // plasma
    int32_t xp = 0;               // shown as rating
    int32_t active_unit = 0;      // `_id` of the active robot among `player_items`
    int32_t active_arena = 0;     // position in the "arena" item class's `types`
    int32_t units_owned = 0;
    int32_t arenas_owned = 0;
    int32_t kill_count = 0;
    int32_t death_count = 0;
    int32_t total_victories = 0;
    int32_t total_defeats = 0;
    float online_total = 0;
    float online_average = 0;
};
BRASMORIA_RECORD(PlayerInfoData, public_id, username, currency_parts, currency_nano, currency_plasma, xp,
                 active_unit, active_arena, units_owned, arenas_owned, kill_count, death_count,
                 total_victories, total_defeats, online_total, online_average)

// One owned item.
struct PlayerItemData {
    int32_t _id = 0;  // `active_unit`, `item_id` and `unit_id` refer to it
    int32_t item_class = 0;
    std::string item_class_s{};
    int32_t item_type = 0;
    std::string item_type_s{};     // type id, e.g. "UNIT_0"
    int32_t active_variation = 0;  // skin number in use; 0 = the robot's own look
    std::string active_variation_s{};
};
BRASMORIA_RECORD(PlayerItemData, _id, item_class, item_class_s, item_type, item_type_s, active_variation,
                 active_variation_s)

struct IncomingFriendRequestsData {
    std::string public_id{};  // the requester
    std::string username{};
};
BRASMORIA_RECORD(IncomingFriendRequestsData, public_id, username)

struct FriendListData {
    std::string public_id{};
    std::string username{};
    bool online = false;
    bool ar_compatible = false;
};
BRASMORIA_RECORD(FriendListData, public_id, username, online, ar_compatible)

// ---- Catalogue ------------------------------------------------------------------------------------------

struct NameData {
    std::string en{};
    std::string ru{};
};
BRASMORIA_RECORD(NameData, en, ru)

// Characteristic levels that the battle turns into hit points, speed and damage.
struct StatsData {
    int32_t power = 0;
    int32_t armor = 0;
    int32_t speed = 0;
};
BRASMORIA_RECORD(StatsData, power, armor, speed)

using VariationMapData = std::map<std::string, int32_t>;

// One robot, skin or arena type.
struct TypesData {
    std::string id{};  // "UNIT_0", ...; "ARENA_FOREST", ...; a skin id ends in the skin's number (one digit)
    std::optional<NameData> name{};
    std::optional<StatsData> stats{};
    int32_t base_price = 0;
    std::optional<float> price_progression{};
    std::optional<bool> _default{};
    std::optional<VariationMapData> variation_map{};
    std::optional<int32_t> host_unit{};
    std::optional<int32_t> variation_value{};
};
BRASMORIA_RECORD(TypesData, id, name, stats, base_price, price_progression, _default, variation_map,
                 host_unit, variation_value)

// One class of purchasable things.
struct ItemClassesData {
    std::string name{};  // "unit" (robots), "unit_skin" (skins) or "arena" (battlefields)
    bool mask_defaults = false;
    std::string default_currency{};
    std::vector<TypesData> types{};  // server order; for robots and arenas the position is the number
    std::string plural{};
};
BRASMORIA_RECORD(ItemClassesData, name, mask_defaults, default_currency, types, plural)

// ---- Shop -----------------------------------------------------------------------------------------------

using UnitsData = std::map<std::string, int32_t>;                // robot type id -> price in spare parts
using UnitSkinPriceData = std::map<std::string, int32_t>;        // skin id -> price in nanobots
using UnitSkinsData = std::map<std::string, UnitSkinPriceData>;  // robot type id -> skin prices
using ArenasData = std::map<std::string, int32_t>;               // arena type id -> price

struct PricesData {
    std::optional<UnitsData> units{};
    std::optional<UnitSkinsData> unit_skins{};
    std::optional<ArenasData> arenas{};
};
BRASMORIA_RECORD(PricesData, units, unit_skins, arenas)

// Amounts a pack adds to each currency.
struct ContainsData {
    int32_t currency_parts = 0;
    int32_t currency_nano = 0;
    int32_t currency_plasma = 0;
};
BRASMORIA_RECORD(ContainsData, currency_parts, currency_nano, currency_plasma)

struct FreePackData {
    std::string currency{};  // the currency that pays for the pack
    int32_t cost = 0;
    std::optional<ContainsData> contains{};
};
BRASMORIA_RECORD(FreePackData, currency, cost, contains)

using FreePacksData = std::map<std::string, FreePackData>;  // pack name -> pack

// The server's packs object; keys other than `free_packs` are dropped.
struct PacksData {
    std::optional<FreePacksData> free_packs{};
};
BRASMORIA_RECORD(PacksData, free_packs)

struct Shop {
    std::optional<PacksData> packs{};
    std::optional<PricesData> prices{};
};
BRASMORIA_RECORD(Shop, packs, prices)

// ---- Battle parameters ----------------------------------------------------------------------------------

struct MatchmakingData {
    std::string key{};  // "waiting_time": seconds the matchmaking screen waits
    int32_t value = 0;
};
BRASMORIA_RECORD(MatchmakingData, key, value)

struct BonusesData {
    std::string action{};
    std::string localized{};
    int32_t condition_multiplayer = 0;
    int32_t bonus_currency = 0;
    int32_t bonus_xp = 0;
};
BRASMORIA_RECORD(BonusesData, action, localized, condition_multiplayer, bonus_currency, bonus_xp)

// One row per battle mode, chosen by position: 0 single-player 3D, 1 single-player AR, 2 multiplayer 3D,
// 3 multiplayer AR. Times in seconds.
struct TimingsData {
    int32_t condition_multiplayer = 0;
    int32_t condition_ar = 0;
    float T_F = 0;  // preparation
    float T_B = 0;  // driving
    float T_M = 0;  // match
    float T_E = 0;  // end
    float T = 0;
    float T_R = 0;  // respawn
};
BRASMORIA_RECORD(TimingsData, condition_multiplayer, condition_ar, T_F, T_B, T_M, T_E, T, T_R)

// The battle uses the first row only.
struct UnitsBattleParamsData {
    std::string unit{};
    float A_G = 0;  // gun damage base
    float A_R = 0;  // rocket damage base
    float P = 0;    // hit-point base
    float S = 0;    // speed base
    float K_A = 0;
    float S_A = 0;
    float C_A = 0;
    float T_A = 0;
};
BRASMORIA_RECORD(UnitsBattleParamsData, unit, A_G, A_R, P, S, K_A, S_A, C_A, T_A)

// Row 0 the machine gun, row 1 the rockets.
struct WeaponsData {
    std::string weapon{};
    float K_W = 0;
    float S_W = 0;  // projectile speed as a multiple of the robot's speed
    float Q_W = 0;  // clip size, truncated toward zero
    float C_W = 0;  // cool-down, seconds
    float R_W = 0;  // shots per second
};
BRASMORIA_RECORD(WeaponsData, weapon, K_W, S_W, Q_W, C_W, R_W)

// One row per robot number.
struct HealthRegenData {
    std::string unit{};
    float K_R = 0;  // share of maximum hit points healed per regeneration tick
    float T_0 = 0;  // seconds without damage before healing starts
};
BRASMORIA_RECORD(HealthRegenData, unit, K_R, T_0)

// Empty lists mean the battle's built-in constants apply.
struct BattleParamsData {
    std::vector<MatchmakingData> matchmaking{};
    std::vector<BonusesData> bonuses{};
    std::vector<TimingsData> timings{};
    std::vector<UnitsBattleParamsData> units{};
    std::vector<WeaponsData> weapons{};
    std::vector<HealthRegenData> health_regen{};
};
BRASMORIA_RECORD(BattleParamsData, matchmaking, bonuses, timings, units, weapons, health_regen)

// The whole profile: the result of the three sign-in methods.
struct ClientInfoData {
    bool newly_created = false;  // the account was created by this sign-in
    std::optional<PlayerInfoData> player_info{};
    std::vector<PlayerItemData> player_items{};
    std::vector<IncomingFriendRequestsData> incoming_friend_requests{};
    std::vector<FriendListData> friend_list{};
    std::vector<ItemClassesData> item_classes{};
    std::optional<Shop> shop{};
    std::optional<BattleParamsData> battle_params{};
};
BRASMORIA_RECORD(ClientInfoData, newly_created, player_info, player_items, incoming_friend_requests,
                 friend_list, item_classes, shop, battle_params)

// ---- Results --------------------------------------------------------------------------------------------

struct PlayerInfoDataResult {
    std::optional<PlayerInfoData> player_info{};
};
BRASMORIA_RECORD(PlayerInfoDataResult, player_info)

struct ItemPurchaseResponse {
    std::optional<PlayerItemData> new_item{};     // the item now owned
    std::optional<PlayerInfoData> player_info{};  // the counters after payment
    std::optional<Shop> shop{};                   // the prices after the purchase
};
BRASMORIA_RECORD(ItemPurchaseResponse, new_item, player_info, shop)

struct EntriesData {
    std::string username{};
    int32_t xp = 0;
    int32_t kill_count = 0;
    int32_t death_count = 0;
    int32_t total_victories = 0;
    int32_t total_defeats = 0;
};
BRASMORIA_RECORD(EntriesData, username, xp, kill_count, death_count, total_victories, total_defeats)

struct InfoLeaderboardResponse {
    std::vector<EntriesData> entries{};  // the requested page, in rank order
    int32_t your_rank = 0;
};
BRASMORIA_RECORD(InfoLeaderboardResponse, entries, your_rank)

// ---- Requests -------------------------------------------------------------------------------------------

// Sent as an empty object.
struct EmptyRequest {};
constexpr auto RecordDescription(std::type_identity<EmptyRequest>) {
    return RecordJson::Description{"EmptyRequest", std::tuple<>{}};
}

struct UserSetNameRequest {
    std::string name{};
};
BRASMORIA_RECORD(UserSetNameRequest, name)

struct UnitEquipRequest {
    int32_t item_id = 0;  // `_id` of the owned robot
};
BRASMORIA_RECORD(UnitEquipRequest, item_id)

struct UserSetactivityRequest {
    std::string status{};  // "none" or "local_battle"
};
BRASMORIA_RECORD(UserSetactivityRequest, status)

struct ArenaSelectRequest {
    std::string arena{};  // arena type id
};
BRASMORIA_RECORD(ArenaSelectRequest, arena)

struct UnitSetskinRequest {
    int32_t unit_id = 0;     // `_id` of the robot
    int32_t skin_value = 0;  // the skin's number, the last digit of its id
};
BRASMORIA_RECORD(UnitSetskinRequest, unit_id, skin_value)

struct InfoLeaderboardRequest {
    int32_t start = 0;  // first place wanted, 0-based
    int32_t count = 0;
};
BRASMORIA_RECORD(InfoLeaderboardRequest, start, count)

// Friend request, confirmation, removal (also declining a request) and accepting a battle invitation.
struct FriendRequest {
    std::string public_id{};
};
BRASMORIA_RECORD(FriendRequest, public_id)

struct FriendGameInvite {
    std::string public_id{};
    bool enable_ar = false;
};
BRASMORIA_RECORD(FriendGameInvite, public_id, enable_ar)

struct MatchRequest {
    bool enable_ar = false;
    bool singleplayer = false;
};
BRASMORIA_RECORD(MatchRequest, enable_ar, singleplayer)

struct GamePurchaseRequest {
    std::string item{};  // "resurrect"
};
BRASMORIA_RECORD(GamePurchaseRequest, item)

// All three are 0 when the player left the battle.
struct GameFinishRequest {
    int32_t own_kills = 0;
    int32_t own_deaths = 0;
    int32_t team_won = 0;  // 1 when the battle counts as won by the player
};
BRASMORIA_RECORD(GameFinishRequest, own_kills, own_deaths, team_won)

struct ItemPurchaseRequest {
    std::string item_type_s{};   // robot, skin or arena type id
    int32_t expected_price = 0;  // the price the client showed
};
BRASMORIA_RECORD(ItemPurchaseRequest, item_type_s, expected_price)

struct PackFreePurchaseRequest {
    std::string pack_name{};  // a key of `free_packs`
    int32_t expected_price = 0;
};
BRASMORIA_RECORD(PackFreePurchaseRequest, pack_name, expected_price)

struct UserTerminateRequest {
    std::string pass{};  // the client pass; never logged
};
BRASMORIA_RECORD(UserTerminateRequest, pass)

// ---- Events ---------------------------------------------------------------------------------------------

struct UserUpdatedEventData {
    std::optional<PlayerInfoData> player_info{};
};
BRASMORIA_RECORD(UserUpdatedEventData, player_info)

struct MatchStatusEventData {
    int32_t people_online = 0;
    int32_t players_matched = 0;
};
BRASMORIA_RECORD(MatchStatusEventData, people_online, players_matched)

struct PlayersData {
    int32_t user_id = 0;
};
BRASMORIA_RECORD(PlayersData, user_id)

struct GameModeData {
    bool edable_ar = false;
    std::string mode{};
    std::string arena{};  // arena type id of the match
    bool singleplayer = false;
};
BRASMORIA_RECORD(GameModeData, edable_ar, mode, arena, singleplayer)

struct RelayData {
    std::string ip{};  // the relay's address as text
    int32_t port = 0;
};
BRASMORIA_RECORD(RelayData, ip, port)

struct GameStartedEventData {
    std::vector<PlayersData> players{};
    std::optional<GameModeData> game_mode{};
    std::optional<RelayData> relay{};
    int32_t token = 0;  // the match token the relay protocol presents
};
BRASMORIA_RECORD(GameStartedEventData, players, game_mode, relay, token)

struct MatchFailedEventData {
    std::string reason{};
};
BRASMORIA_RECORD(MatchFailedEventData, reason)

struct FriendWithIdEventData {
    std::string public_id{};
};
BRASMORIA_RECORD(FriendWithIdEventData, public_id)

struct FriendFullEventData {
    std::string public_id{};
    std::string username{};
};
BRASMORIA_RECORD(FriendFullEventData, public_id, username)

// For "friend.game.invitation" `enable_ar` is the offered battle's mode; for "friend.online" whether the
// friend's device supports AR mode.
struct FriendGameInvitationEventData {
    std::string public_id{};
    std::string username{};
    bool enable_ar = false;
};
BRASMORIA_RECORD(FriendGameInvitationEventData, public_id, username, enable_ar)
