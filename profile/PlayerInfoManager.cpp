/*
 * Turns a profile into the lists, selections and counters that the screens read. Start and a
 * sign-in both end in Apply, which replaces clientInfoData and then rebuilds everything derived
 * from it. The derived members are copies, so a change to the profile shows in them only after the
 * matching Get method or SetGameParams has run, or when the setter updates both. The methods that
 * search the profile accept that none has arrived yet.
 */
#include "PlayerInfoManager.h"

#include "GP.h"
#include "GlobalStrings.h"
#include "SoundController.h"
#include "StoredRecord.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/storage/KeyValueStore.h"

#include <fstream>
#include <sstream>

namespace {

KeyValueStore& Store() { return KeyValueStore::Local(); }

template <class T>
void StoreRecord(std::string_view key, const T& record) {
    KeyValueStore& store = Store();
    store.SetString(key, RecordJson::ToStorageText(record));
    store.Save();
}

// Reads the whole file unchanged into text. An empty file still counts as read, because only a
// failed open or a bad stream gives false.
bool ReadFile(const std::filesystem::path& file, std::string& text) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = std::move(all).str();
    return !in.bad();
}

// Reads the stored text under `key` over `record`; one line when some of it could not be read.
template <class T>
bool ReadStoredOver(KeyValueStore& store, std::string_view key, T& record, std::string_view fallback) {
    const std::string text = store.GetString(key);
    // Empty text means nothing was stored: there is no log line and the record stays as it was.
    if (text.empty()) return false;
    std::string problem;
    const bool read = StoredRecord::ReadOver(text, record, problem);
    if (!problem.empty())
        Debug::LogError("Stored '{}' cannot be read in full: {}; {}", key, problem,
                        read ? "the values it still holds are kept" : fallback);
    return read;
}

}  // namespace

void PlayerInfoManager::Start() {
    if (dataFolder.empty()) return;
    KeyValueStore& store = Store();
    // The volume is set before the sign-in test, so the stored value applies even when a sign-in
    // came first.
    SoundController::inst()->ChangeVolume(store.GetFloat(GP::volume, 1));
    // A sign-in that came before this first frame is newer than anything read here.
    if (signedIn_) return;
    // With false, the player info that was just read is not written back to the store.
    if (auto profile = StartingProfile(dataFolder, store)) Apply(std::move(*profile), false);
}

std::optional<ClientInfoData> PlayerInfoManager::StartingProfile(const std::filesystem::path& folder,
                                                                 KeyValueStore& store) {
    std::optional<ClientInfoData> profile;
    // The application's data files are a plain folder on this desktop, so the default profile is
    // read as a file, with no web request.
    const std::filesystem::path file = folder / kDefaultProfileFile;
    std::string text;
    std::string error;
    ClientInfoData defaults;
    if (!ReadFile(file, text))
        Debug::LogError("{}: the default profile cannot be read; the profile stays empty until a sign-in",
                        file.string());
    else if (!RecordJson::ReadText(text, defaults, error, RecordJson::Form::Storage))
        Debug::LogError("{}: {}; the profile stays empty until a sign-in", file.string(), error);
    else
        profile = std::move(defaults);

    // The stored text is read over a copy, so that when the reading fails, profile still holds the
    // default untouched by a half-read record.
    ClientInfoData stored = profile.value_or(ClientInfoData{});
    if (ReadStoredOver(store, GP::clientInfoData, stored,
                       profile ? "the default profile is used" : "the profile stays empty"))
        profile = std::move(stored);

    // Read last, so it wins over both earlier sources: with 100 parts in the profile and 250 in
    // the stored player info, the result is 250.
    PlayerInfoData info;
    if (profile && profile->player_info) info = *profile->player_info;
    if (ReadStoredOver(store, GP::playerInfo, info, "the profile's own player info is used")) {
        // Stored player info alone is enough to make a profile; its other parts then have their
        // default values.
        if (!profile) profile.emplace();
        profile->player_info = std::move(info);
    }
    return profile;
}

void PlayerInfoManager::SetClientInfoData(ClientInfoData data) {
    signedIn_ = true;
    Apply(std::move(data), true);
}

void PlayerInfoManager::Apply(ClientInfoData data, bool keepPlayerInfo) {
    // This has to come first: data is moved from here on, and the steps below read clientInfoData.
    clientInfoData = std::move(data);
    // Player info without a public_id must not overwrite the text saved for an earlier player.
    if (keepPlayerInfo && clientInfoData->player_info && !clientInfoData->player_info->public_id.empty())
        StoreRecord(GP::playerInfo, *clientInfoData->player_info);
    arEnable = Store().GetInt(GP::arStatus) != 0;
    GetRobotsInfo();
    GetSkinsInfo();
    GetBattlefieldsInfo();
    SetGameParams();
}

// Creates whichever level is missing and returns a reference into clientInfoData, which must not
// be kept once the profile is replaced.
PlayerInfoData& PlayerInfoManager::PlayerInfo() {
    if (!clientInfoData) clientInfoData.emplace();
    if (!clientInfoData->player_info) clientInfoData->player_info.emplace();
    return *clientInfoData->player_info;
}

void PlayerInfoManager::SetPlayerInfoData(const std::optional<PlayerInfoData>& playerInfoData) {
    Debug::Log("SetPlayerInfoData");
    if (!playerInfoData) {
        Debug::LogError("Method: 'SetPlayerInfoData', Message: 'playerInfoData == null'");
        return;
    }
    PlayerInfo() = *playerInfoData;
    StoreRecord(GP::playerInfo, *playerInfoData);
    GetRobotsInfo();
    // The counter copies are refreshed before valutaChanged is raised, so a listener that reads
    // them sees the new values.
    SetGameParams();
    const Scene* scene = SceneManager::GetActiveScene();
    if (scene && scene->name() == GP::nameMainMenuScene) valutaChanged.Invoke();
}

void PlayerInfoManager::SetShopData(const std::optional<Shop>& shop) {
    if (!shop) return;
    // A shop may come before any profile; an empty profile is then made to hold it.
    if (!clientInfoData) clientInfoData.emplace();
    clientInfoData->shop = shop;
}

void PlayerInfoManager::SetGameParams() {
    if (!clientInfoData) return;
    // Missing player info is replaced by a default record, so the counters and the arena take its
    // values instead of keeping old ones.
    const PlayerInfoData info = clientInfoData->player_info.value_or(PlayerInfoData{});
    // Looks up the owned item whose _id is active_unit to learn its type and skin. Without a
    // match, activeRobot and activeSkin keep their previous values, which at first are UNIT_0 and
    // 0.
    for (const PlayerItemData& item : clientInfoData->player_items) {
        if (item._id != info.active_unit) continue;
        activeRobot = item.item_type_s;
        activeSkin = item.active_variation;
    }
    battleParamsData = clientInfoData->battle_params;
    plasmaCurrency = info.currency_plasma;
    raiting = info.xp;
    sparePartCurrency = info.currency_parts;
    activeArena = info.active_arena;
}

void PlayerInfoManager::GetRobotsInfo() {
    // Cleared before the profile test, so that no robots remain listed when there is no profile.
    robotsData.clear();
    if (!clientInfoData) return;
    for (const ItemClassesData& itemClass : clientInfoData->item_classes) {
        if (itemClass.name != GlobalGoodName::unit) continue;
        StoreRecord(GP::machinesData, itemClass);
        // Types are appended in catalogue order, and this order gives the robot numbers: after a
        // class of three types, the first type of a second unit class would be number 3.
        robotsData.insert(robotsData.end(), itemClass.types.begin(), itemClass.types.end());
    }
}

// Rebuilds the skin list in the same way as the robots, but keeps no copy in the store.
void PlayerInfoManager::GetSkinsInfo() {
    skinsData.clear();
    if (!clientInfoData) return;
    for (const ItemClassesData& itemClass : clientInfoData->item_classes)
        if (itemClass.name == GlobalGoodName::unitSkins)
            skinsData.insert(skinsData.end(), itemClass.types.begin(), itemClass.types.end());
}

void PlayerInfoManager::GetBattlefieldsInfo() {
    battlefieldsData.clear();
    if (!clientInfoData) return;
    for (const ItemClassesData& itemClass : clientInfoData->item_classes) {
        if (itemClass.name != GlobalGoodName::arena) continue;
        StoreRecord(GP::arenaData, itemClass);
        battlefieldsData.insert(battlefieldsData.end(), itemClass.types.begin(), itemClass.types.end());
    }
}

void PlayerInfoManager::SetActiveRobot(std::string_view robotId) {
    if (clientInfoData) {
        for (const PlayerItemData& item : clientInfoData->player_items) {
            if (item.item_type_s != robotId) continue;
            // The two ids differ: active_unit takes the _id of the owned item, activeRobot its
            // type. PlayerInfo may add player_info here but leaves player_items alone, so the
            // loop's item stays valid.
            PlayerInfo().active_unit = item._id;
            activeRobot = std::string(robotId);
            return;
        }
    }
    // Reached when there is no profile or the player owns no such robot; the earlier choice then
    // stands.
    Debug::LogError("This robot id not found - {} in player_items", robotId);
}

void PlayerInfoManager::SetArenaById(std::string_view arenaId) {
    if (!clientInfoData) return;
    for (const ItemClassesData& itemClass : clientInfoData->item_classes) {
        if (itemClass.name != GlobalGoodName::arena) continue;
        for (size_t i = 0; i < itemClass.types.size(); ++i) {
            if (itemClass.types[i].id != arenaId) continue;
            // The arena is kept as a position within its class, so the third type gives 2. An
            // unknown id changes nothing.
            PlayerInfo().active_arena = static_cast<int32_t>(i);
            activeArena = static_cast<int32_t>(i);
            return;
        }
    }
}

void PlayerInfoManager::PurchaseItem(std::string_view itemId) {
    if (!clientInfoData) return;
    for (const ItemClassesData& itemClass : clientInfoData->item_classes)
        for (const TypesData& type : itemClass.types)
            if (type.id == itemId) return GetRobotsInfo();
}

// Ownership is decided by player_items, not by the catalogue; without a profile nothing is owned.
bool PlayerInfoManager::CheckPurchaseStatusRobot(std::string_view id) const {
    if (!clientInfoData) return false;
    for (const PlayerItemData& item : clientInfoData->player_items)
        if (item.item_type_s == id) return true;
    return false;
}

bool PlayerInfoManager::CheckActiveRobot(std::string_view id) const {
    if (!clientInfoData || !clientInfoData->player_info) return false;
    // Both tests must hold for the same item, since a player may own two items of one type with
    // different _id values.
    for (const PlayerItemData& item : clientInfoData->player_items)
        if (item.item_type_s == id && item._id == clientInfoData->player_info->active_unit) return true;
    return false;
}

// Having exactly the price is enough: 50 parts cover 50 but not 51. Without player info the
// balance is 0, so only a count of 0 or less passes.
bool PlayerInfoManager::CheckSpareParts(int32_t count) const {
    const int32_t have =
        clientInfoData && clientInfoData->player_info ? clientInfoData->player_info->currency_parts : 0;
    return have >= count;
}

// Works like CheckSpareParts on the nano balance, which is read from the profile because
// SetGameParams makes no copy of it.
bool PlayerInfoManager::CheckNanoBots(int32_t count) const {
    const int32_t have =
        clientInfoData && clientInfoData->player_info ? clientInfoData->player_info->currency_nano : 0;
    return have >= count;
}

void PlayerInfoManager::FriendOnline(const FriendGameInvitationEventData& record) {
    if (!clientInfoData) return;
    for (FriendListData& friendData : clientInfoData->friend_list) {
        if (friendData.public_id != record.public_id) continue;
        friendData.online = true;
        // The invitation also tells whether the friend can play in AR, so the flag is refreshed
        // with the online state. Someone who is not in the friend list is ignored.
        friendData.ar_compatible = record.enable_ar;
        return;
    }
}

void PlayerInfoManager::FriendDisconnected(std::string_view publicId) {
    if (!clientInfoData) return;
    for (FriendListData& friendData : clientInfoData->friend_list) {
        if (friendData.public_id != publicId) continue;
        // ar_compatible keeps its last reported value; only the online state changes.
        friendData.online = false;
        return;
    }
}

void PlayerInfoManager::ClearSavedData() {
    KeyValueStore& store = Store();
    // Only these profile texts go: the volume and the AR status stay stored, and the profile in
    // memory is not touched.
    for (std::string_view key : {GP::machinesData, GP::playerInfo, GP::arenaData, GP::clientInfoData}) {
        store.SetString(key, "");
        store.DeleteKey(key);
    }
    store.Save();
}
