/*
 * Pins down how backend records turn into JSON text and back, in two forms. The wire form writes
 * an unset optional as null, so a profile read with FromJsonText and written with ToJsonText can
 * be compared whole with its Compact source. The storage form leaves out maps and optional values
 * and fills absent nested records with defaults, so a stored profile holds less than the one it
 * came from. FullProfile feeds the larger tests, and its key order is the order the writer must
 * use. The last test walks the Api and ApiEvents catalogues instead, so records are covered there
 * through their method or event.
 */
#include "backend/Records.h"

#include "backend/Rpc.h"
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using RecordJson::FromJsonText;
using RecordJson::ToJsonText;
using RecordJson::ToStorageText;

// The text a record is written as, from a readable fixture: key order kept, whitespace dropped.
std::string Compact(const char* text) { return RecordJson::Dump(nlohmann::ordered_json::parse(text)); }

// A whole profile with every field set, in wire order, as the writer must reproduce it.
const char* const FullProfile = R"({
  "newly_created": true,
  "player_info": {
    "public_id": "A-104857", "username": "Вася", "currency_parts": 1200, "currency_nano": 3,
    "currency_plasma": 2, "xp": 340, "active_unit": 7, "active_arena": 2, "units_owned": 2,
    "arenas_owned": 3, "kill_count": 41, "death_count": 17, "total_victories": 9, "total_defeats": 4,
    "online_total": 5321.5, "online_average": 12.25
  },
  "player_items": [
    {"_id": 7, "item_class": 1, "item_class_s": "unit", "item_type": 0, "item_type_s": "UNIT_0",
     "active_variation": 2, "active_variation_s": "UNIT_0_SKIN_2"},
    {"_id": 8, "item_class": 2, "item_class_s": "unit_skin", "item_type": 5, "item_type_s": "UNIT_0_SKIN_2",
     "active_variation": 0, "active_variation_s": ""}
  ],
  "incoming_friend_requests": [{"public_id": "A-000017", "username": "Петя"}],
  "friend_list": [{"public_id": "A-000042", "username": "Ника", "online": true, "ar_compatible": false}],
  "item_classes": [
    {"name": "unit", "mask_defaults": true, "default_currency": "parts", "types": [
      {"id": "UNIT_0", "name": {"en": "Scout", "ru": "Разведчик"}, "stats": {"power": 3, "armor": 2, "speed": 4},
       "base_price": 0, "price_progression": 1.5, "_default": true, "variation_map": {"UNIT_0_SKIN_1": 1},
       "host_unit": null, "variation_value": null},
      {"id": "UNIT_1", "name": {"en": "Tank", "ru": "Танк"}, "stats": {"power": 4, "armor": 5, "speed": 1},
       "base_price": 900, "price_progression": null, "_default": false, "variation_map": null,
       "host_unit": 0, "variation_value": 3}
    ], "plural": "units"},
    {"name": "arena", "mask_defaults": false, "default_currency": "parts", "types": [
      {"id": "ARENA_FOREST", "name": {"en": "Forest", "ru": "Лес"}, "stats": null, "base_price": 0,
       "price_progression": null, "_default": null, "variation_map": null, "host_unit": null,
       "variation_value": null}
    ], "plural": "arenas"}
  ],
  "shop": {
    "packs": {"free_packs": {"BRM_FP_PLASMA_10": {"currency": "parts", "cost": 500,
              "contains": {"currency_parts": 0, "currency_nano": 0, "currency_plasma": 10}}}},
    "prices": {"units": {"UNIT_0": 0, "UNIT_1": 900},
               "unit_skins": {"UNIT_0": {"UNIT_0_SKIN_1": 5, "UNIT_0_SKIN_2": 8}, "UNIT_1": {}},
               "arenas": {"ARENA_DAM": 300, "ARENA_FOREST": 0}}
  },
  "battle_params": {
    "matchmaking": [{"key": "waiting_time", "value": 20}],
    "bonuses": [{"action": "kill", "localized": "Уничтожение", "condition_multiplayer": 1, "bonus_currency": 10,
                 "bonus_xp": 5}],
    "timings": [
      {"condition_multiplayer": 0, "condition_ar": 0, "T_F": 3.0, "T_B": 2.0, "T_M": 150.0, "T_E": 5.0, "T": 160.0,
       "T_R": 3.0},
      {"condition_multiplayer": 0, "condition_ar": 1, "T_F": 10.0, "T_B": 2.0, "T_M": 120.0, "T_E": 5.0, "T": 137.0,
       "T_R": 4.5}
    ],
    "units": [{"unit": "any", "A_G": 4.0, "A_R": 20.0, "P": 100.0, "S": 1.5, "K_A": 0.1, "S_A": 0.2, "C_A": 0.3,
               "T_A": 0.4}],
    "weapons": [
      {"weapon": "gun", "K_W": 1.0, "S_W": 0.0, "Q_W": 14.9, "C_W": 6.0, "R_W": 5.0},
      {"weapon": "rocket", "K_W": 1.0, "S_W": 6.0, "Q_W": 1.0, "C_W": 3.0, "R_W": 0.5}
    ],
    "health_regen": [{"unit": "UNIT_0", "K_R": 0.2, "T_0": 4.0}, {"unit": "UNIT_1", "K_R": 0.15, "T_0": 3.5}]
  }
})";

// The member checks show that values land in the right places; the text comparison at the end
// covers the rest, since a field that was dropped, moved or rounded would change the written text.
// Compact parses into ordered_json, which keeps keys in source order, so reordering keys in the
// fixture breaks the comparison even though the JSON means the same.
TEST(RecordsTest, AWholeProfileReadsAndWritesBackUnchanged) {
    const auto profile = FromJsonText<ClientInfoData>(FullProfile);
    ASSERT_TRUE(profile);
    EXPECT_TRUE(profile->newly_created);
    ASSERT_TRUE(profile->player_info);
    EXPECT_EQ(profile->player_info->username, "Вася");
    EXPECT_EQ(profile->player_info->active_unit, 7);
    EXPECT_FLOAT_EQ(profile->player_info->online_average, 12.25f);
    // The size is asserted first because operator[] on a vector is unchecked. The at() calls throw
    // on a short list instead, which ends the test as a failure.
    ASSERT_EQ(profile->player_items.size(), 2u);
    EXPECT_EQ(profile->player_items[1].item_type_s, "UNIT_0_SKIN_2");
    EXPECT_TRUE(profile->friend_list.at(0).online);

    const TypesData& scout = profile->item_classes.at(0).types.at(0);
    ASSERT_TRUE(scout.stats);
    EXPECT_EQ(scout.stats->armor, 2);
    EXPECT_EQ(scout.name->ru, "Разведчик");
    EXPECT_EQ(scout.price_progression, 1.5f);
    EXPECT_EQ(scout._default, true);
    EXPECT_EQ(scout.variation_map->at("UNIT_0_SKIN_1"), 1);
    EXPECT_FALSE(scout.host_unit);
    const TypesData& tank = profile->item_classes[0].types.at(1);
    EXPECT_FALSE(tank.price_progression);
    // An optional compared with a value fails when it is empty, so these lines prove that false
    // and 0 arrive as present values. EXPECT_FALSE, as used for price_progression, asks only
    // whether a value is there and would accept a lost one.
    EXPECT_EQ(tank._default, false);
    EXPECT_EQ(tank.host_unit, 0);
    EXPECT_EQ(tank.variation_value, 3);
    EXPECT_FALSE(profile->item_classes.at(1).types.at(0).stats);

    ASSERT_TRUE(profile->shop && profile->shop->prices && profile->shop->packs);
    EXPECT_EQ(profile->shop->prices->unit_skins->at("UNIT_0").at("UNIT_0_SKIN_2"), 8);
    // UNIT_1 has {} in the fixture: it must read as a present key with an empty map. If the reader
    // dropped it, at() would throw.
    EXPECT_TRUE(profile->shop->prices->unit_skins->at("UNIT_1").empty());
    EXPECT_EQ(profile->shop->packs->free_packs->at("BRM_FP_PLASMA_10").contains->currency_plasma, 10);

    ASSERT_TRUE(profile->battle_params);
    EXPECT_EQ(profile->battle_params->matchmaking.at(0).key, "waiting_time");
    EXPECT_FLOAT_EQ(profile->battle_params->timings.at(1).T_R, 4.5f);
    // EXPECT_FLOAT_EQ allows a few units in the last place; exact equality of floats is the
    // subject of the next test.
    EXPECT_FLOAT_EQ(profile->battle_params->weapons.at(0).Q_W, 14.9f);
    EXPECT_FLOAT_EQ(profile->battle_params->health_regen.at(1).K_R, 0.15f);

    // Every field comes back, in declaration order, floats in their short form.
    EXPECT_EQ(ToJsonText(*profile), Compact(FullProfile));
}

// Builds the rows in code rather than from text, so that the floats come from arithmetic and the
// written text can be checked for digits as well as order.
TEST(RecordsTest, BattleParamsRowsKeepTheirPositions) {
    BattleParamsData params;
    for (int mode = 0; mode < 4; ++mode)
        params.timings.push_back({.condition_multiplayer = mode / 2,
                                  .condition_ar = mode % 2,
                                  .T_F = 3.0f + float(mode),
                                  .T_B = 2,
                                  .T_M = 150,
                                  .T_E = 5,
                                  .T = 160,
                                  .T_R = 0.1f * float(mode)});
    // Members left out of the braces keep their defaults, which the gun row below relies on: K_W
    // and S_W are not set and are expected in the text as 0.0.
    params.units.push_back({.unit = "any", .A_G = 4, .A_R = 20, .P = 100, .S = 1.5f});
    params.weapons.push_back({.weapon = "gun", .Q_W = 14.9f, .C_W = 6, .R_W = 5});
    params.weapons.push_back({.weapon = "rocket", .S_W = 6, .C_W = 3});
    params.health_regen.push_back({.unit = "UNIT_0", .K_R = 0.2f, .T_0 = 4});

    const std::string text = ToJsonText(params);
    // Whole numbers in float fields keep a decimal part (6 becomes 6.0), and 14.9f comes out as
    // 14.9 instead of the longer digits it has once widened to double.
    EXPECT_NE(text.find(R"({"weapon":"gun","K_W":0.0,"S_W":0.0,"Q_W":14.9,"C_W":6.0,"R_W":5.0})"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("T_R":0.3)"), std::string::npos) << text;  // 0.1f * 3, not 0.30000001192092896

    const auto back = FromJsonText<BattleParamsData>(text);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->timings.size(), 4u);
    // The four rows carry the flag pairs 0/0, 0/1, 1/0 and 1/1, and T_F runs 3, 4, 5, 6, so rows
    // that changed places would be noticed.
    for (int mode = 0; mode < 4; ++mode) {
        EXPECT_EQ(back->timings[mode].T_F, 3.0f + float(mode));
        // The short text must still pick out the same float. For mode 3 the row is written as 0.3,
        // and 0.3 read back as a float equals 0.1f * 3 exactly, so plain EXPECT_EQ is right here.
        EXPECT_EQ(back->timings[mode].T_R, 0.1f * float(mode));  // bit for bit
        EXPECT_EQ(back->timings[mode].condition_ar, mode % 2);
    }
    EXPECT_EQ(back->weapons.at(1).weapon, "rocket");
    EXPECT_EQ(back->weapons[0].Q_W, 14.9f);
    // No matchmaking row was added, so this checks that a list without rows comes back as an empty
    // list.
    EXPECT_TRUE(back->matchmaking.empty());
    EXPECT_EQ(ToJsonText(*back), text);
}

TEST(RecordsTest, GameStartedCarriesTheRelayAndTheToken) {
    const char* const started = R"({"players":[{"user_id":11},{"user_id":12}],
        "game_mode":{"edable_ar":false,"mode":"pvp","arena":"ARENA_PLAZA","singleplayer":false},
        "relay":{"ip":"::ffff:10.0.0.5","port":25357},"token":512})";
    const auto event = FromJsonText<GameStartedEventData>(started);
    ASSERT_TRUE(event);
    ASSERT_EQ(event->players.size(), 2u);
    EXPECT_EQ(event->players[1].user_id, 12);
    EXPECT_EQ(event->game_mode->arena, "ARENA_PLAZA");
    ASSERT_TRUE(event->relay);
    // The address is carried as plain text, so its IPv4-mapped IPv6 spelling must come through
    // untouched.
    EXPECT_EQ(event->relay->ip, "::ffff:10.0.0.5");
    EXPECT_EQ(event->relay->port, 25357);
    EXPECT_EQ(event->token, 512);
    EXPECT_EQ(ToJsonText(*event), Compact(started));

    // Without a relay record the battle uses its fallback address; the rest still reads.
    const auto noRelay =
        FromJsonText<GameStartedEventData>(R"({"relay":null,"token":7,"game_mode":{"singleplayer":true}})");
    ASSERT_TRUE(noRelay);
    // A null record reads as an empty optional, and the players key, which this text lacks
    // altogether, reads as an empty list. Neither makes the read fail.
    EXPECT_FALSE(noRelay->relay);
    EXPECT_EQ(noRelay->token, 7);
    EXPECT_TRUE(noRelay->game_mode->singleplayer);
    EXPECT_TRUE(noRelay->players.empty());
}

// Shows what unset members look like on the wire: a text is "", a number 0, a missing record or
// map null. Only a record without fields gives {}.
TEST(RecordsTest, TheWireFormWritesEveryFieldWithNulls) {
    EXPECT_EQ(ToJsonText(TypesData{}),
              R"({"id":"","name":null,"stats":null,"base_price":0,"price_progression":null,"_default":null,)"
              R"("variation_map":null,"host_unit":null,"variation_value":null})");
    // Only timestamp is set in GcIdentity, so its other six texts must still appear as "".
    // Designated initialisers have to follow declaration order, which is also the order of the
    // keys.
    EXPECT_EQ(ToJsonText(AuthGCRequest{.device_id = "dev",
                                       .pass = "p",
                                       .gc_identity = GcIdentity{.timestamp = "1700000000000"},
                                       .client_info = AuthCommonResponse{.protocol_version = 1,
                                                                         .locale = "Russian",
                                                                         .ar_compatible = true,
                                                                         .device_os = "Android"}}),
              R"({"device_id":"dev","pass":"p","gc_identity":{"publicKeyUrl":"","timestamp":"1700000000000",)"
              R"("signature":"","salt":"","playerId":"","alias":"","bundleId":""},"client_info":)"
              R"({"protocol_version":1,"locale":"Russian","ar_compatible":true,"device_os":"Android"}})");
    EXPECT_EQ(ToJsonText(PricesData{}), R"({"units":null,"unit_skins":null,"arenas":null})");
    EXPECT_EQ(ToJsonText(EmptyRequest{}), "{}");
}

// Follows one profile along both ways into the storage form: writing a fully read profile with
// ToStorageText, and reading the full text with Form::Storage. Both must end in the same stored
// text.
TEST(RecordsTest, TheStorageFormDropsMapsAndOptionalValuesAndFillsAbsentRecords) {
    const auto profile = FromJsonText<ClientInfoData>(FullProfile);
    ASSERT_TRUE(profile);
    const ItemClassesData& units = profile->item_classes.at(0);
    // Compared with the wire form, each unit loses everything after base_price: price_progression,
    // _default, variation_map, host_unit and variation_value. They are left out altogether, not
    // written as null, while the name and stats records stay.
    EXPECT_EQ(
        ToStorageText(units),
        R"({"name":"unit","mask_defaults":true,"default_currency":"parts","types":[)"
        R"({"id":"UNIT_0","name":{"en":"Scout","ru":"Разведчик"},"stats":{"power":3,"armor":2,"speed":4},)"
        R"("base_price":0},)"
        R"({"id":"UNIT_1","name":{"en":"Tank","ru":"Танк"},"stats":{"power":4,"armor":5,"speed":1},)"
        R"("base_price":900}],"plural":"units"})");
    // The arena without stats gets a stats record of zeros.
    EXPECT_NE(ToStorageText(profile->item_classes.at(1)).find(R"("stats":{"power":0,"armor":0,"speed":0})"),
              std::string::npos);

    // What comes back from the device has no prices, no pack list and no optional values.
    const auto stored = FromJsonText<ClientInfoData>(ToStorageText(*profile));
    ASSERT_TRUE(stored);
    ASSERT_TRUE(stored->shop && stored->shop->prices && stored->shop->packs);
    // The prices and packs records survive as objects, but their maps are absent, so code that
    // works on a stored profile has to test these optionals before using them.
    EXPECT_FALSE(stored->shop->prices->units);
    EXPECT_FALSE(stored->shop->prices->unit_skins);
    EXPECT_FALSE(stored->shop->prices->arenas);
    EXPECT_FALSE(stored->shop->packs->free_packs);
    EXPECT_FALSE(stored->item_classes.at(0).types.at(0).price_progression);
    EXPECT_FALSE(stored->item_classes[0].types[0]._default);
    EXPECT_FALSE(stored->item_classes[0].types[0].variation_map);
    EXPECT_EQ(stored->item_classes[0].types[1].stats->armor, 5);
    EXPECT_EQ(stored->player_info->username, "Вася");
    EXPECT_EQ(stored->battle_params->timings.size(), 2u);

    // The shipped default profile is read in the same form: whatever maps and optional values it holds are
    // not read, so it too has no prices and no pack list.
    const auto shipped = FromJsonText<ClientInfoData>(FullProfile, RecordJson::Form::Storage);
    ASSERT_TRUE(shipped);
    // The text read here does contain units prices, so the empty optional shows that the form made
    // the reader pass over the key, unlike the stored text above, which had no such key.
    EXPECT_FALSE(shipped->shop->prices->units);
    EXPECT_FALSE(shipped->shop->packs->free_packs);
    EXPECT_FALSE(shipped->item_classes.at(0).types.at(0)._default);
    EXPECT_FALSE(shipped->item_classes[0].types[1].host_unit);
    EXPECT_EQ(shipped->item_classes[0].types[1].stats->armor, 5);
    EXPECT_EQ(ToStorageText(*shipped), ToStorageText(*profile));
    // Skipped fields are not checked for type either: variation_map is an array and host_unit a
    // text here, and the read still succeeds.
    EXPECT_TRUE(FromJsonText<TypesData>(R"({"id":"UNIT_0","variation_map":[],"host_unit":"x"})",
                                        RecordJson::Form::Storage));

    // A profile missing its nested records stores default ones and texts as "".
    const auto bare = FromJsonText<ClientInfoData>(R"({"player_info":{"username":null},"shop":null})");
    ASSERT_TRUE(bare);
    // Absent and null are treated alike: shop is null and battle_params is missing, yet both are
    // written as records. packs and prices come out as {} because the maps they hold have no place
    // in this form, and the null username becomes "".
    EXPECT_EQ(ToStorageText(*bare), Compact(R"({"newly_created":false,
                "player_info":{"public_id":"","username":"","currency_parts":0,"currency_nano":0,"currency_plasma":0,
                  "xp":0,"active_unit":0,"active_arena":0,"units_owned":0,"arenas_owned":0,"kill_count":0,
                  "death_count":0,"total_victories":0,"total_defeats":0,"online_total":0.0,"online_average":0.0},
                "player_items":[],"incoming_friend_requests":[],"friend_list":[],"item_classes":[],
                "shop":{"packs":{},"prices":{}},
                "battle_params":{"matchmaking":[],"bonuses":[],"timings":[],"units":[],"weapons":[],
                  "health_regen":[]}})"));
}

// Every parameter, result and event record of the catalogue survives its own writing form.
TEST(RecordsTest, EveryCatalogueRecordReadsBackWhatItWrites) {
    // Captures the log for the whole walk, so that the closing check for zero lines also covers
    // reads that succeed but leave a message.
    LogCapture log;
    std::set<std::string> checked;
    // A generic lambda, so one body serves every record type. The ASSERTs inside it leave only the
    // lambda; the walk then goes on with the next record.
    auto roundTrip = [&]<class T>(const T& record) {
        // Some results are plain values such as bool, which have no record description; the
        // compile-time test leaves them out instead of failing to build.
        if constexpr (RecordJson::Record<T>) {
            const std::string wire = ToJsonText(record);
            const auto back = FromJsonText<T>(wire);
            ASSERT_TRUE(back) << wire;
            EXPECT_EQ(ToJsonText(*back), wire);
            // The storage form loses fields, so the stored text is compared with a second storage
            // text and not with the wire text.
            const auto stored = FromJsonText<T>(ToStorageText(record));
            ASSERT_TRUE(stored);
            EXPECT_EQ(ToStorageText(*stored), ToStorageText(record));
            // Keyed by record name, so a record shared by several methods counts once.
            checked.insert(std::string(RecordJson::DescriptionOf<T>().name));
        }
    };
    // ForEach hands over each entry by reference, and the decay strips const and reference so that
    // Param and Result can be named. The records made here are default ones.
    Api::ForEach([&](const auto& method) {
        using M = std::decay_t<decltype(method)>;
        roundTrip(typename M::Param{});
        roundTrip(typename M::Result{});
    });
    ApiEvents::ForEach(
        [&](const auto& event) { roundTrip(typename std::decay_t<decltype(event)>::Param{}); });
    // Default records have empty lists and optionals, so a filled profile is sent through as well
    // to exercise nested records.
    roundTrip(*FromJsonText<ClientInfoData>(FullProfile));
    // 18 + 5 + 7 = 30 different names. A new record type in a catalogue changes this sum, and the
    // number has to be changed with it.
    EXPECT_EQ(checked.size(), 30u);  // 18 requests, 5 record results, 7 event records
    EXPECT_EQ(log.Lines().size(), 0u);
}

}  // namespace
