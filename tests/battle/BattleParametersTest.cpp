/*
 * Checks which numbers a battle runs on: the robot and weapon quantities of RCC, the phase lengths
 * of GamePlayConstants and the player's data from GameInfo. A test makes an Engine, writes records
 * straight into the PlayerInfoManager store and reads the getters back, so the getters must look
 * at the store when they are called. One pattern runs through the tests: the stored value where
 * its record exists, the built-in value where the row or the whole store is missing.
 */
#include "battle/match/GameInfo.h"
#include "battle/match/GamePlayConstants.h"
#include "battle/robot/RobotsConstantsCharacteristics.h"
#include "platform/core/Runtime.h"
#include "platform/core/Settings.h"
#include "profile/PlayerInfoManager.h"

#include <gtest/gtest.h>

namespace GamePlay {
namespace {

using RCC = RobotsConstantsCharacteristics;

class BattleParametersTest : public ::testing::Test {
protected:
    // Creates the store on first use, so checks of the state without a store must come before the
    // first call.
    PlayerInfoManager& Store() { return *PlayerInfoManager::inst(); }
    // The three numbers come back as strength, endurance and speed, in this order.
    static TypesData Robot(int power, int armor, int speed) {
        TypesData t;
        t.stats = StatsData{power, armor, speed};
        return t;
    }
    // One runtime per test, made before the test body can ask for the store.
    Engine engine;
};

TEST_F(BattleParametersTest, BuiltInFormulasForCharacteristicsThreeAndZero) {
    // No store at all, then a store without server parameters: the same built-in values.
    for (bool withStore : {false, true}) {
        // The store stays once it is made, so the pass without it has to come first.
        if (withStore) Store();
        auto c = RCC::GetRobotCharacteristics(2);
        EXPECT_EQ(c.strength, 3);
        EXPECT_EQ(c.endurance, 3);
        EXPECT_EQ(c.speed, 3);
        // Strength and endurance n scale by 1 + 0.2n, speed n by 1 + 0.4n: health is 1.6 * 100 =
        // 160, move speed 2.2 * 16.5 = 36.3.
        EXPECT_FLOAT_EQ(RCC::GetMaxHp(3), 160.0f);
        EXPECT_FLOAT_EQ(RCC::GetMoveSpeed(3), 36.3f);
        EXPECT_FLOAT_EQ(RCC::GetAccelerationSpeed(3), 72.6f);
        EXPECT_FLOAT_EQ(RCC::GetBulletDamage(3), 6.4f);
        EXPECT_FLOAT_EQ(RCC::GetRocketDamage(3), 32.0f);
        // Six times the move speed: 6 * 36.3 = 217.8.
        EXPECT_FLOAT_EQ(RCC::GetRocketSpeed(0, 3), 217.8f);
        EXPECT_FLOAT_EQ(RCC::GetBulletsRateFire(), 0.2f);
        EXPECT_EQ(RCC::GetBulletsClipSize(), 15);
        EXPECT_FLOAT_EQ(RCC::GetBulletsCd(), 6.0f);
        EXPECT_FLOAT_EQ(RCC::GetRocketCd(), 3.0f);
        // A fifth of the full health each second, 0.2 * 160 = 32, so it grows with endurance.
        EXPECT_FLOAT_EQ(RCC::GetRegenerationPerSecond(0, 3), 32.0f);
        EXPECT_FLOAT_EQ(RCC::GetRegenerationCd(0), 4.0f);
        EXPECT_FLOAT_EQ(RCC::GetMaxHp(0), 100.0f);
        EXPECT_FLOAT_EQ(RCC::GetMoveSpeed(0), 16.5f);
        EXPECT_FLOAT_EQ(RCC::GetBulletDamage(0), 4.0f);
        EXPECT_FLOAT_EQ(RCC::GetRocketDamage(0), 20.0f);
    }
}

TEST_F(BattleParametersTest, ServerUnitParametersReplaceTheConstants) {
    BattleParamsData p;
    p.units.push_back({"u", /*A_G*/ 5, /*A_R*/ 25, /*P*/ 120, /*S*/ 2, 0, 0, 0, 0});
    // A clip of 14.9 is cut to 14, not rounded, and 4 shots a second become 0.25 s between shots.
    p.weapons.push_back({"gun", 0, 0, /*Q_W*/ 14.9f, /*C_W*/ 5, /*R_W*/ 4});
    // Weapon rows are found by position, not by their name: the gun at 0, the rocket at 1.
    p.weapons.push_back({"rocket", 0, /*S_W*/ 7, 0, /*C_W*/ 2.5f, 0});
    p.health_regen.push_back({"u0", 0.1f, 3});
    Store().battleParamsData = p;
    Store().robotsData = {Robot(1, 2, 4)};
    auto c = RCC::GetRobotCharacteristics(0);
    EXPECT_EQ(c.strength, 1);
    EXPECT_EQ(c.endurance, 2);
    EXPECT_EQ(c.speed, 4);
    EXPECT_FLOAT_EQ(RCC::GetMaxHp(2), 1.4f * 120);
    // The server's 2 takes the place of the built-in 1.5, while the 11 stays: 16.5 = 1.5 * 11
    // before, 2.6 * 2 * 11 = 57.2 here.
    EXPECT_FLOAT_EQ(RCC::GetMoveSpeed(4), 2.6f * 2 * 11);
    EXPECT_FLOAT_EQ(RCC::GetBulletDamage(1), 1.2f * 5);
    EXPECT_FLOAT_EQ(RCC::GetRocketSpeed(0, 4), 2.6f * 2 * 11 * 7);
    EXPECT_EQ(RCC::GetBulletsClipSize(), 14);
    EXPECT_FLOAT_EQ(RCC::GetBulletsRateFire(), 0.25f);
    EXPECT_FLOAT_EQ(RCC::GetRocketCd(), 2.5f);
    EXPECT_FLOAT_EQ(RCC::GetRegenerationCd(0), 3.0f);
    EXPECT_FLOAT_EQ(RCC::GetRegenerationPerSecond(0, 2), 1.4f * 120 * 0.1f);
}

TEST_F(BattleParametersTest, ShortServerListsFallBackPerQuantityWithOneWarning) {
    BattleParamsData p;
    p.units.push_back({"u", 5, 25, 120, 2, 0, 0, 0, 0});
    p.weapons.push_back({"gun", 0, 0, 20, 5, 4});  // no rocket row
    Store().battleParamsData = p;
    LogCapture log;
    EXPECT_FLOAT_EQ(RCC::GetRocketCd(), 3.0f);
    // Only the missing factor falls back: the move speed still uses the server's unit, 2.2 * 2 *
    // 11 = 48.4, times the built-in 6.
    EXPECT_FLOAT_EQ(RCC::GetRocketSpeed(0, 3), RCC::GetMoveSpeed(3) * 6);
    EXPECT_EQ(RCC::GetBulletsClipSize(), 20);
    EXPECT_FLOAT_EQ(RCC::GetRegenerationCd(3), 4.0f);  // no health_regen rows at all
    // The cooldown and the speed of the rocket both miss row 1, yet the warning comes once.
    EXPECT_EQ(log.CountContaining("1 weapons rows, none at 1"), 1);
    EXPECT_EQ(log.CountContaining("0 health_regen rows, none at 3"), 1);

    Store().robotsData = {Robot(1, 1, 1)};
    EXPECT_EQ(RCC::GetRobotCharacteristics(3).speed, 3);  // past the list
}

struct TimingCase {
    bool singlePlayer, ar;
    int rows;
    float preparation, driving, match, respawn;
};

class TimingSelection : public ::testing::TestWithParam<TimingCase> {};

// Every quantity of a row differs from the others and from row to row, so that a row or a column taken
// for another shows.
TEST_P(TimingSelection, PicksTheRowOfTheModeOrTheBuiltInValues) {
    // A parameterized test has no fixture member here, so the runtime is made first, before the
    // store is asked for.
    Engine engine;
    const auto c = GetParam();
    PlayerInfoManager& store = *PlayerInfoManager::inst();
    store.singlePlayer = c.singlePlayer;
    store.isAr = c.ar;
    BattleParamsData p;
    // Row 2 gives 12, 22, 102 and 32 for the four getters; the columns starting at 40 and 50 must
    // not turn up in any of them.
    for (int i = 0; i < c.rows; ++i)
        p.timings.push_back({0, 0, 10.0f + i, 20.0f + i, 100.0f + i, 40.0f + i, 50.0f + i, 30.0f + i});
    store.battleParamsData = p;
    EXPECT_FLOAT_EQ(GamePlayConstants::GetPreparationTime(), c.preparation);
    EXPECT_FLOAT_EQ(GamePlayConstants::GetDrivingTime(), c.driving);
    EXPECT_FLOAT_EQ(GamePlayConstants::GetGameTime(), c.match);
    EXPECT_FLOAT_EQ(GamePlayConstants::GetRespawnTime(), c.respawn);
}

// The row is 0 for single player, 1 for single player in AR, 2 and 3 for the same pair in
// multiplayer. With two rows, multiplayer in AR finds no row 3 and takes the built-in values
// instead of borrowing another row. The built-in preparation depends on the mode too: 3 s in plain
// single player, 10 s in the AR cases.
INSTANTIATE_TEST_SUITE_P(
    Modes, TimingSelection,
    ::testing::Values(TimingCase{true, false, 4, 10, 20, 100, 30}, TimingCase{true, true, 4, 11, 21, 101, 31},
                      TimingCase{false, false, 4, 12, 22, 102, 32},
                      TimingCase{false, true, 4, 13, 23, 103, 33}, TimingCase{true, true, 0, 10, 2, 150, 3},
                      TimingCase{true, false, 0, 3, 2, 150, 3}, TimingCase{false, true, 2, 10, 2, 150, 3}));

TEST_F(BattleParametersTest, GameInfoFallbacksAndNanoSpending) {
    // The fallbacks are checked on empty settings, so that nothing saved earlier can answer in
    // their place.
    Settings::Clear();
    EXPECT_EQ(GameInfo::GetPlayerRobotId(), "UNIT_0");
    EXPECT_EQ(GameInfo::GetUserName(), "Local player");
    EXPECT_EQ(GameInfo::GetMapId(), 0);
    EXPECT_FALSE(GameInfo::GetBoost());
    EXPECT_FALSE(GameInfo::ReduceBots());
    EXPECT_EQ(GameInfo::GetToken(), GameInfo::kFallbackToken);
    EXPECT_EQ(GameInfo::GetIp(), GameInfo::kFallbackIp);
    EXPECT_EQ(GameInfo::GetPort(), 25357);
    EXPECT_EQ(GameInfo::InfoManager(), nullptr);  // asking never creates the store

    PlayerInfoManager& store = Store();
    store.activeRobot = "";
    EXPECT_EQ(GameInfo::GetPlayerRobotId(), "UNIT_0");
    store.activeRobot = "UNIT_2";
    EXPECT_EQ(GameInfo::GetPlayerRobotId(), "UNIT_2");
    store.clientInfoData = ClientInfoData{};
    EXPECT_EQ(GameInfo::GetUserName(), "Local player");  // a profile without player info
    store.clientInfoData->player_info = PlayerInfoData{};
    store.clientInfoData->player_info->username = "Ann";
    store.clientInfoData->player_info->currency_nano = 1;
    EXPECT_EQ(GameInfo::GetUserName(), "Ann");
    // Spends one nano and reports whether there was one: 1 becomes 0, and the second call is
    // refused.
    EXPECT_TRUE(GameInfo::ReduceBots());
    EXPECT_EQ(store.clientInfoData->player_info->currency_nano, 0);
    EXPECT_FALSE(GameInfo::ReduceBots());

    store.robotSkins = {"", "Skin_1", "Skin_2"};
    store.activeSkin = 2;
    EXPECT_EQ(GameInfo::GetPlayerRobotSkin(), std::optional<std::string>("Skin_2"));
    EXPECT_EQ(GameInfo::GetRobotSkin(0), std::nullopt);
    EXPECT_EQ(GameInfo::GetRobotSkin(9), std::nullopt);

    store.gameStartedEventData = GameStartedEventData{};
    // The token needs only the event record; address and port need the relay record inside it as
    // well.
    store.gameStartedEventData->token = 777;
    EXPECT_EQ(GameInfo::GetToken(), 777);
    EXPECT_EQ(GameInfo::GetPort(), 25357);  // no relay record
    store.gameStartedEventData->relay = RelayData{"::ffff:192.0.2.1", 4000};
    EXPECT_EQ(GameInfo::GetIp(), "::ffff:192.0.2.1");
    EXPECT_EQ(GameInfo::GetPort(), 4000);
}

}  // namespace
}  // namespace GamePlay
