// The shipped catalogue agrees with what the client falls back to, and a broken catalogue is refused with
// one line naming the file and the fault.
#include "servers/backend/Catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Loads the shipped catalogue anew for each test, so a change made by one test can't reach the
// next.
class BackendCatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A fatal failure in SetUp keeps the test body from running, so the tests can read the
        // catalogue without checking that it loaded.
        ASSERT_TRUE(catalogue.Load(DefaultCataloguePath(), error)) << error;
    }
    Catalogue catalogue;
};

TEST_F(BackendCatalogueTest, AgreesWithTheClientsBuiltInValues) {
    const CatalogueData& data = catalogue.data();
    const BattleParamsData& params = *data.battle_params;
    // Rows by mode: single-player 3D, single-player AR, multiplayer 3D, multiplayer AR. The battle's own
    // constants: preparation 3 s (10 s in AR), driving 2 s, match 150 s, respawn 3 s.
    const float preparation[] = {3, 10, 3, 10};
    // The row number encodes the mode: its upper half is multiplayer and its odd rows are AR. Row
    // 2, for instance, must have multiplayer 1, AR 0 and a preparation of 3.
    for (size_t i = 0; i < 4; ++i) {
        const TimingsData& row = params.timings[i];
        EXPECT_EQ(row.condition_multiplayer, i >= 2 ? 1 : 0);
        EXPECT_EQ(row.condition_ar, i % 2);
        EXPECT_EQ(row.T_F, preparation[i]);
        EXPECT_EQ(row.T_B, 2);
        EXPECT_EQ(row.T_M, 150);
        EXPECT_EQ(row.T_R, 3);
    }
    EXPECT_EQ(params.units[0].P, 100);
    EXPECT_EQ(params.units[0].S, 1.5f);
    EXPECT_EQ(params.units[0].A_G, 4);
    EXPECT_EQ(params.units[0].A_R, 20);
    EXPECT_EQ(params.weapons[0].R_W, 5);
    EXPECT_EQ(params.weapons[0].Q_W, 15);
    EXPECT_EQ(params.weapons[0].C_W, 6);
    EXPECT_EQ(params.weapons[1].S_W, 6);
    EXPECT_EQ(params.weapons[1].C_W, 3);
    for (const HealthRegenData& row : params.health_regen) {
        // 0.2 has no exact binary value, so the literal must be a float too: a float holding 0.2
        // does not equal the double 0.2.
        EXPECT_EQ(row.K_R, 0.2f);
        EXPECT_EQ(row.T_0, 4);
    }
    // The 0 passed in differs from the expected 30, so the result can't simply be that argument.
    EXPECT_EQ(catalogue.Matchmaking("waiting_time", 0), 30);

    // The four robot models (robotId 0..3) and the four battlefields, in their numbering.
    const auto& units = data.item_classes[0];
    // Classes are reached by position here, so the name is checked first: a reordered catalogue
    // then fails on this line and not on some robot's values.
    ASSERT_EQ(units.name, "unit");
    // Fatal, because the lines below index types 0 to 3.
    ASSERT_EQ(units.types.size(), 4u);
    // A robot's position in the list must equal the number in its id.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(units.types[i].id, "UNIT_" + std::to_string(i));
    // The client's offline robot is this one.
    EXPECT_EQ(units.types[0].name->en, "Fighter");
    EXPECT_EQ(units.types[0].name->ru, "Боец");
    EXPECT_EQ(units.types[0].stats->power, 2);
    EXPECT_EQ(units.types[0].stats->armor, 3);
    EXPECT_EQ(units.types[0].stats->speed, 2);
    EXPECT_EQ(units.types[0].base_price, 2000);
    for (const TypesData& robot : units.types) {
        for (int level : {robot.stats->power, robot.stats->armor, robot.stats->speed}) {
            EXPECT_GE(level, 1) << robot.id;
            EXPECT_LE(level, 5) << robot.id;
        }
    }
    const char* arenas[] = {"ARENA_FOREST", "ARENA_PLAZA", "ARENA_DAM", "ARENA_CITY"};
    // ArenaIndex must give the position in this list, so reordering the battlefields in the
    // catalogue breaks the numbering.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(catalogue.ArenaIndex(arenas[i]), i);
    EXPECT_EQ(catalogue.data().item_classes[2].types[0].base_price, 800);
    // at() throws if the pack is missing, which googletest reports as a failure of this test.
    const auto pack = catalogue.shop().packs->free_packs->at("BRM_FP_PLASMA_10");
    EXPECT_EQ(pack.currency, "currency_parts");
    EXPECT_GT(pack.contains->currency_plasma, 0);
}

TEST_F(BackendCatalogueTest, GoodsCarryTheirClassCurrencyAndPrice) {
    const auto robot = catalogue.Find("UNIT_2");
    ASSERT_TRUE(robot);
    EXPECT_EQ(robot->className, "unit");
    EXPECT_EQ(robot->typeIndex, 2);
    EXPECT_EQ(robot->currency, "currency_parts");
    EXPECT_EQ(robot->price, 4500);
    // The id carries both parts of the answer: SKIN_3_2 belongs to UNIT_3 and is its skin number
    // 2.
    const auto skin = catalogue.Find("SKIN_3_2");
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->currency, "currency_nano");
    EXPECT_EQ(skin->hostUnit, "UNIT_3");
    EXPECT_EQ(skin->skinNumber, 2);
    EXPECT_EQ(skin->price, 8);
    // The same skin, looked up the other way round, from robot and number back to the id.
    EXPECT_EQ(catalogue.FindSkin("UNIT_3", 2)->typeId, "SKIN_3_2");
    // Skin numbers run from 1 to 9, so 0 never names a catalogue item.
    EXPECT_FALSE(catalogue.FindSkin("UNIT_3", 0));
    EXPECT_FALSE(catalogue.Find("ARENA_FOREST")->price);  // owned by everyone, never sold
    // A well-formed id is not enough: the robots end at UNIT_3.
    EXPECT_FALSE(catalogue.Find("UNIT_7"));
}

TEST_F(BackendCatalogueTest, ABrokenCatalogueIsRefusedWithOneLine) {
    const auto file = std::filesystem::temp_directory_path() / "brasmoria-catalogue-test.json";
    auto refused = [&](CatalogueData data) {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before Load reads it. Opening it also empties the file of the previous case.
        std::ofstream(file) << RecordJson::ToJsonText(data);
        Catalogue broken;
        std::string error;
        EXPECT_FALSE(broken.Load(file, error));
        return error;
    };
    const CatalogueData good = catalogue.data();
    struct Case {
        // Each change breaks one rule, and `fault` is the text Load must give for it. For example,
        // SKIN_0_1 names robot 0 in its id, so setting host_unit to 2 makes the two disagree.
        const char* fault;
        void (*change)(CatalogueData&);
    } cases[] = {
        {"battle_params needs four timings rows",
         [](CatalogueData& d) { d.battle_params->timings.pop_back(); }},
        {"item_classes has no class arena", [](CatalogueData& d) { d.item_classes.pop_back(); }},
        {"starting item 'UNIT_9' is in no class",
         [](CatalogueData& d) { d.starting->items.push_back("UNIT_9"); }},
        {"the first starting item must be a robot",
         [](CatalogueData& d) { std::swap(d.starting->items[0], d.starting->items[1]); }},
        {"free pack 'BRM_FP_PLASMA_10' needs a currency, a cost and contains",
         [](CatalogueData& d) { (*d.shop->packs->free_packs)["BRM_FP_PLASMA_10"].currency = "gold"; }},
        {"skin 'SKIN_0_1' needs host_unit, variation_value 1..9 and the id SKIN_r_k",
         [](CatalogueData& d) { d.item_classes[1].types[0].host_unit = 2; }},
    };
    for (const Case& c : cases) {
        // Starts again from the good data. If an earlier fault stayed in, Load could report that
        // one in place of the fault under test.
        CatalogueData data = good;
        c.change(data);
        // The whole line is compared, path included, so rewording a message in Load means changing
        // the table above.
        EXPECT_EQ(refused(data), file.string() + ": " + c.fault);
    }
    // Written by hand, since a CatalogueData can't hold text in a numeric field. Here just the
    // field's path is looked for in the message, not its full wording.
    std::ofstream(file) << R"({"starting": {"currency_parts": "many"}})";
    Catalogue typed;
    std::string error;
    EXPECT_FALSE(typed.Load(file, error));
    EXPECT_NE(error.find("starting.currency_parts"), std::string::npos) << error;
    // The checks above don't stop the test when they fail, so the file is removed in that case
    // too.
    std::filesystem::remove(file);
}

}  // namespace
