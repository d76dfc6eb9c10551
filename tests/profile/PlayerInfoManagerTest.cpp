// The profile store's operations over a profile with prices, optional values and duplicate ids, each
// write checked on the device's store as a fresh run would find it.
#include "backend/RecordJson.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Scene.h"
#include "platform/core/Settings.h"
#include "platform/storage/KeyValueStore.h"
#include "profile/GP.h"
#include "profile/PlayerInfoManager.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Fills the fields that storage leaves out as well as those it keeps, so that their absence from
// the stored text means they were dropped on writing, not that they were never set.
TypesData Type(std::string id, int32_t price) {
    TypesData t;
    t.id = std::move(id);
    t.name = NameData{"Name " + t.id, "Имя " + t.id};
    t.stats = StatsData{1, 2, 3};
    t.base_price = price;
    t.price_progression = 1.5f;
    t._default = false;
    t.variation_map = VariationMapData{{"1", 5}};
    t.host_unit = 0;
    return t;
}

// `id` names the owned item and is what active_unit refers to; `type` names an entry in the item
// classes.
PlayerItemData Item(int32_t id, std::string type, int32_t variation = 0) {
    PlayerItemData item;
    item._id = id;
    item.item_type_s = std::move(type);
    item.active_variation = variation;
    return item;
}

// The active unit is an item id: 11 is the UNIT_1 item with variation 2. The active arena is
// instead a position in the arena class's list, so 2 means ARENA_DAM. Tests change a fresh copy of
// this profile, so the numbers here are the baseline for their expectations.
ClientInfoData Profile() {
    ClientInfoData c;
    PlayerInfoData p;
    p.public_id = "A-7QX2LM";
    p.username = "Робот7";
    p.currency_parts = 1200;
    p.currency_nano = 7;
    p.currency_plasma = 3;
    p.xp = 450;
    p.active_unit = 11;
    p.active_arena = 2;
    c.player_info = p;
    c.player_items = {Item(10, "UNIT_0"), Item(11, "UNIT_1", 2), Item(12, "ARENA_FOREST"),
                      Item(13, "SKIN_1_2")};
    // The repeated id lets a test show which of two matching friends an update reaches.
    c.friend_list = {{"A-000001", "Один", false, false},
                     {"A-000002", "Два", false, false},
                     {"A-000002", "Два-дубль", false, false}};
    c.item_classes = {
        {"unit", true, "currency_parts", {Type("UNIT_0", 0), Type("UNIT_1", 3000)}, "units"},
        {"unit_skin", true, "currency_nano", {Type("SKIN_1_1", 5), Type("SKIN_1_2", 8)}, "unit_skins"},
        {"arena",
         true,
         "currency_parts",
         {Type("ARENA_FOREST", 0), Type("ARENA_PLAZA", 900), Type("ARENA_DAM", 1500)},
         "arenas"},
    };
    Shop shop;
    shop.prices = PricesData{UnitsData{{"UNIT_1", 3000}}, std::nullopt, std::nullopt};
    c.shop = shop;
    BattleParamsData params;
    params.timings.resize(4);
    c.battle_params = params;
    return c;
}

class PlayerInfoManagerTest : public ::testing::Test {
protected:
    // The process id and test name keep concurrent runs out of one another's directory, and
    // leftovers are removed before use. The directory setting must be in place before the store is
    // reset, so that the next opening uses it.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("brasmoria-profile-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        Settings::Set("storage.dir", dir.string());
        KeyValueStore::ResetLocal();
        store = PlayerInfoManager::inst();
    }
    // Drops the open store before its directory is deleted. The engine is still alive here, as
    // fixture members are destroyed after TearDown.
    void TearDown() override {
        KeyValueStore::ResetLocal();
        Settings::Clear();
        std::filesystem::remove_all(dir);
    }
    // The device's store as the next run opens it: whatever was not saved is gone.
    KeyValueStore& Reopened() {
        // Fetch the store again after this call instead of using a reference taken earlier, since
        // the reset discards the previous one.
        KeyValueStore::ResetLocal();
        return KeyValueStore::Local();
    }

    Engine engine;
    std::filesystem::path dir;
    PlayerInfoManager* store = nullptr;
};

TEST_F(PlayerInfoManagerTest, ASignInFillsTheListsAndCopiesAndKeepsTheCataloguesWithoutPrices) {
    // The AR flag has to be stored before the sign-in, which picks it up into arEnable.
    KeyValueStore::Local().SetInt(GP::arStatus, 1);
    KeyValueStore::Local().Save();
    store->SetClientInfoData(Profile());
    EXPECT_TRUE(store->arEnable);
    ASSERT_EQ(store->robotsData.size(), 2u);
    EXPECT_EQ(store->robotsData[1].id, "UNIT_1");
    EXPECT_EQ(store->skinsData.size(), 2u);
    EXPECT_EQ(store->battlefieldsData.size(), 3u);
    // active_unit 11 leads to the item UNIT_1, whose active_variation 2 becomes the skin. The
    // rating below is the profile's xp.
    EXPECT_EQ(store->activeRobot, "UNIT_1");
    EXPECT_EQ(store->activeSkin, 2);
    EXPECT_EQ(store->activeArena, 2);
    EXPECT_EQ(store->raiting, 450);
    EXPECT_EQ(store->sparePartCurrency, 1200);
    EXPECT_EQ(store->plasmaCurrency, 3);
    ASSERT_TRUE(store->battleParamsData);
    EXPECT_EQ(store->battleParamsData->timings.size(), 4u);

    KeyValueStore& kept = Reopened();
    const std::string machines = kept.GetString(GP::machinesData);
    const std::string arenas = kept.GetString(GP::arenaData);
    // The quotes make the search match a whole JSON key and not part of a longer one. base_price
    // is not in the list: it stays in the stored text and is read back below as 3000.
    for (const std::string& text : {machines, arenas}) {
        for (const char* absent : {"\"price_progression\"", "\"_default\"", "\"variation_map\"",
                                   "\"host_unit\"", "\"variation_value\""})
            EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in " << text;
    }
    ItemClassesData robots;
    std::string error;
    // The text must be read in the same storage form it was written in. An assert is used because
    // the checks that follow index into the result.
    ASSERT_TRUE(RecordJson::ReadText(machines, robots, error, RecordJson::Form::Storage)) << error;
    EXPECT_EQ(robots.name, "unit");
    ASSERT_EQ(robots.types.size(), 2u);
    EXPECT_EQ(robots.types[1].id, "UNIT_1");
    EXPECT_EQ(robots.types[1].base_price, 3000);
    ASSERT_TRUE(robots.types[1].name && robots.types[1].stats);
    EXPECT_EQ(robots.types[1].name->ru, "Имя UNIT_1");
    // The speed is the third figure that Type puts in StatsData.
    EXPECT_EQ(robots.types[1].stats->speed, 3);
    EXPECT_FALSE(robots.types[1].price_progression);
    ItemClassesData fields;
    ASSERT_TRUE(RecordJson::ReadText(arenas, fields, error, RecordJson::Form::Storage)) << error;
    EXPECT_EQ(fields.types.size(), 3u);
    PlayerInfoData info;
    ASSERT_TRUE(RecordJson::ReadText(kept.GetString(GP::playerInfo), info, error, RecordJson::Form::Storage));
    EXPECT_EQ(info.username, "Робот7");
    EXPECT_EQ(info.xp, 450);
}

TEST_F(PlayerInfoManagerTest, AProfileWithoutAPublicIdLeavesTheStoredPlayerInfoAlone) {
    store->SetClientInfoData(Profile());
    ClientInfoData anonymous = Profile();
    // Without a public id the sign-in still updates the copies in memory, so the rating becomes 1,
    // but the stored record keeps the first sign-in's xp of 450.
    anonymous.player_info->public_id.clear();
    anonymous.player_info->xp = 1;
    store->SetClientInfoData(anonymous);
    EXPECT_EQ(store->raiting, 1);
    PlayerInfoData info;
    std::string error;
    ASSERT_TRUE(
        RecordJson::ReadText(Reopened().GetString(GP::playerInfo), info, error, RecordJson::Form::Storage));
    EXPECT_EQ(info.xp, 450);
}

TEST_F(PlayerInfoManagerTest, OfTwoItemsWithTheActiveIdTheLaterDecidesRobotAndSkin) {
    ClientInfoData c = Profile();
    // Item 11 now appears twice, first as UNIT_1 with variation 2 and last as UNIT_0 with
    // variation 1. The last match supplies both robot and skin, unlike the friend updates, where
    // the first match wins.
    c.player_items.push_back(Item(11, "UNIT_0", 1));
    store->SetClientInfoData(c);
    EXPECT_EQ(store->activeRobot, "UNIT_0");
    EXPECT_EQ(store->activeSkin, 1);
}

TEST_F(PlayerInfoManagerTest, CurrencyChecksCompareWithAtLeast) {
    ClientInfoData c = Profile();
    c.player_info->currency_parts = 0;
    c.player_info->currency_nano = 7;
    store->SetClientInfoData(c);
    // With 0 parts and 7 nano, the cases sit on the boundaries: asking for 0 parts passes with
    // none held, 7 nano passes exactly and 8 fails.
    struct Case {
        int32_t count;
        bool parts, nano;
    };
    for (const Case& k :
         {Case{0, true, true}, Case{1, false, true}, Case{7, false, true}, Case{8, false, false}}) {
        EXPECT_EQ(store->CheckSpareParts(k.count), k.parts) << k.count;
        EXPECT_EQ(store->CheckNanoBots(k.count), k.nano) << k.count;
    }
}

TEST_F(PlayerInfoManagerTest, ShopDataReplacesThePricesOnlyWhenGiven) {
    store->SetClientInfoData(Profile());
    // An absent shop means no news, so the prices from the sign-in stay at 3000 rather than being
    // cleared.
    store->SetShopData(std::nullopt);
    ASSERT_TRUE(store->clientInfoData->shop && store->clientInfoData->shop->prices);
    EXPECT_EQ(store->clientInfoData->shop->prices->units->at("UNIT_1"), 3000);
    Shop cheaper;
    cheaper.prices = PricesData{UnitsData{{"UNIT_1", 100}}, std::nullopt, std::nullopt};
    store->SetShopData(cheaper);
    EXPECT_EQ(store->clientInfoData->shop->prices->units->at("UNIT_1"), 100);
}

TEST_F(PlayerInfoManagerTest, SearchesChangeNothingWhenTheIdIsUnknown) {
    store->SetClientInfoData(Profile());
    // Capturing starts after the sign-in, so the line count at the end covers just the searches
    // below.
    LogCapture log;
    store->SetActiveRobot("UNIT_9");
    EXPECT_EQ(log.Count(LogLevel::Error, "This robot id not found - UNIT_9 in player_items"), 1);
    EXPECT_EQ(store->activeRobot, "UNIT_1");
    EXPECT_EQ(store->clientInfoData->player_info->active_unit, 11);
    store->SetActiveRobot("UNIT_0");
    EXPECT_EQ(store->activeRobot, "UNIT_0");
    // The profile receives the id of the owned item, 10 for UNIT_0, not its position in the list.
    EXPECT_EQ(store->clientInfoData->player_info->active_unit, 10);
    EXPECT_TRUE(store->CheckActiveRobot("UNIT_0"));
    EXPECT_FALSE(store->CheckActiveRobot("UNIT_1"));
    EXPECT_TRUE(store->CheckPurchaseStatusRobot("UNIT_1"));
    // The check goes by the type name among the owned items, whatever their kind, so a skin counts
    // as well.
    EXPECT_TRUE(store->CheckPurchaseStatusRobot("SKIN_1_2"));
    EXPECT_FALSE(store->CheckPurchaseStatusRobot("UNIT_2"));

    // ARENA_PLAZA is second in the arena class, hence index 1. The lookup uses that class and not
    // the owned items, where the sole arena is ARENA_FOREST.
    store->SetArenaById("ARENA_PLAZA");
    EXPECT_EQ(store->activeArena, 1);
    EXPECT_EQ(store->clientInfoData->player_info->active_arena, 1);
    store->SetArenaById("ARENA_MOON");
    EXPECT_EQ(store->activeArena, 1);
    EXPECT_EQ(store->clientInfoData->player_info->active_arena, 1);

    store->FriendOnline({"A-000002", "", true});
    store->FriendOnline({"A-999999", "", true});
    // A reference into the store's own list, so the checks after the disconnects see the updated
    // entries without fetching it again.
    const auto& friends = store->clientInfoData->friend_list;
    EXPECT_FALSE(friends[0].online);
    EXPECT_TRUE(friends[1].online && friends[1].ar_compatible);
    EXPECT_FALSE(friends[2].online);  // only the first friend with that id
    // Going offline clears the online flag and leaves ar_compatible as it was last reported.
    store->FriendDisconnected("A-000002");
    store->FriendDisconnected("A-999999");
    EXPECT_FALSE(friends[1].online);
    EXPECT_TRUE(friends[1].ar_compatible);
    EXPECT_EQ(log.Count(LogLevel::Error, "This robot id not found - UNIT_9 in player_items"), 1);
    // The unknown arena and the unknown friends were ignored without a log line; the unknown robot
    // accounts for the single entry.
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(PlayerInfoManagerTest, PlayerInfoIsStoredAndRefreshesTheCopies) {
    store->SetClientInfoData(Profile());
    LogCapture log;
    // An absent record is logged and otherwise ignored, so the rating keeps its earlier value.
    store->SetPlayerInfoData(std::nullopt);
    EXPECT_EQ(log.Count(LogLevel::Info, "SetPlayerInfoData"), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "Method: 'SetPlayerInfoData', Message: 'playerInfoData == null'"),
              1);
    EXPECT_EQ(store->raiting, 450);

    int shown = 0;
    // The event is static and the lambda refers to the local `shown`, so the subscription is
    // removed after use. The same delegate is used for adding and removing.
    auto countShown = Delegate<void()>(this, [&shown] { ++shown; });
    PlayerInfoManager::valutaChanged += countShown;
    PlayerInfoData richer = *store->clientInfoData->player_info;
    richer.currency_parts = 9000;
    richer.xp = 500;
    store->SetPlayerInfoData(richer);
    PlayerInfoManager::valutaChanged -= countShown;
    EXPECT_EQ(store->sparePartCurrency, 9000);
    EXPECT_EQ(store->raiting, 500);
    EXPECT_EQ(shown, 0);  // no main menu: no top panel to tell
    // Registers an empty scene just when the name is not taken, since a real main menu may already
    // be registered.
    if (!SceneManager::HasScene(GP::nameMainMenuScene))
        SceneManager::RegisterScene(std::string(GP::nameMainMenuScene), [] {});
    ASSERT_TRUE(engine.LoadSceneNow(GP::nameMainMenuScene));
    PlayerInfoManager::valutaChanged += countShown;
    // The same record is sent again, and the event still fires: it depends on the main menu being
    // loaded, not on a change in the amounts. The manager's pointer also stays usable across the
    // scene load.
    store->SetPlayerInfoData(richer);
    PlayerInfoManager::valutaChanged -= countShown;
    EXPECT_EQ(shown, 1);
    PlayerInfoData info;
    std::string error;
    ASSERT_TRUE(
        RecordJson::ReadText(Reopened().GetString(GP::playerInfo), info, error, RecordJson::Form::Storage));
    EXPECT_EQ(info.currency_parts, 9000);
}

TEST_F(PlayerInfoManagerTest, ClearingDeletesTheFourProfileTextsOnly) {
    KeyValueStore::Local().SetString(GP::nickName, "Робот7");
    KeyValueStore::Local().Save();
    store->SetClientInfoData(Profile());
    // The sign-in stores the other three texts; this one is written by hand so that there is
    // something to delete.
    KeyValueStore::Local().SetString(GP::clientInfoData, RecordJson::ToStorageText(Profile()));
    KeyValueStore::Local().Save();
    // No Save follows, so the reopened store shows the keys gone only if the clearing itself
    // saves.
    PlayerInfoManager::ClearSavedData();
    KeyValueStore& kept = Reopened();
    for (std::string_view key : {GP::machinesData, GP::playerInfo, GP::arenaData, GP::clientInfoData})
        EXPECT_FALSE(kept.HasKey(key)) << key;
    EXPECT_EQ(kept.GetString(GP::nickName), "Робот7");
}

}  // namespace
