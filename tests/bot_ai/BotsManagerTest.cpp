// The bot roster of a single-player battle.
#include "BotFixture.h"

#include "battle/match/GameInfo.h"
#include "battle/match/GamePlayConstants.h"
#include "profile/PlayerInfoManager.h"

namespace BotTest {
namespace {

using BotsManagerTest = BotFixture;

// Starts battles with different roster sizes and checks which bots appear, under which names,
// teams and robots, and what becomes of a bot still waiting to respawn when the battle ends.
// StartBots sets the roster up before the game is created, and the tests then look the bots up in
// the match by player id.
TEST_F(BotsManagerTest, FillsASinglePlayerBattleWithFiveBotsEachItsOwnTeam) {
    StartBots(BotsManager::kBotsCount);
    struct Row {
        int playerId;
        const char* name;
        int robotId;
    };
    const std::vector<Row> rows = {{1, "Berserker", 1},
                                   {2, "Juggernaut", 2},
                                   {3, "Warrior", 0},
                                   {4, "Destroyer", 1},
                                   {5, "Exterminator", 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EnemyControll* bot = Bot(row.playerId);
        ASSERT_NE(bot, nullptr);
        EXPECT_EQ(match->GetRobotName(row.playerId), row.name);
        EXPECT_EQ(match->GetRobotTeam(row.playerId), row.playerId);
        EXPECT_EQ(bot->robotId, row.robotId);
        EXPECT_NE(Machine(row.playerId), nullptr);
    }
    // The sixth row serves the online host's sixth bot only.
    EXPECT_EQ(match->AllRobots.count(6), 0u);
    // The tables count from 0 while player ids start at 1, so index 5 is the row of player 6.
    EXPECT_EQ(BotsManager::botsNames[5], "D.Va");
    EXPECT_EQ(BotsManager::botsResourceNames[5], "BOT_0");
}

// The robots of the battle other than the local player's.
size_t BotCount(GamePlayManager& match) {
    size_t bots = 0;
    // Counts map entries, not live robots. Bot() looks up with operator[], which inserts an entry
    // for an unknown id, so call it only for ids that exist if the count is needed afterwards.
    for (auto& [id, robot] : match.AllRobots) bots += id != ClientThing::LocalPlayerId ? 1 : 0;
    return bots;
}

TEST_F(BotsManagerTest, AddsNoBotsOnlineNorWhileDisabled) {
    StartBots(BotsManager::kBotsCount, "TestField", false);
    EXPECT_EQ(BotCount(*match), 0u);
    roster->SetEnabled(true);
    // Called directly with the roster enabled again, so only the argument can be what keeps the
    // bots out.
    roster->OnCreateGame(true);
    EXPECT_EQ(BotCount(*match), 0u);
}

TEST_F(BotsManagerTest, AnyRowCountAboveTheTablesStopsAtTheirEnd) {
    // Nine is more than the tables hold; the roster must stop at their last row instead of reading
    // past it.
    StartBots(9);
    EXPECT_EQ(BotCount(*match), BotsManager::botsNames.size());
}

TEST_F(BotsManagerTest, ABotWhoseRespawnCrossesTheEndStaysDownWithItsMachineOff) {
    StartBots(2);
    RunPastProtection();
    EnemyControll* bot = Bot(1);
    ASSERT_NE(bot, nullptr);
    // The machine has to be running here, or finding it off at the end would prove nothing.
    ASSERT_TRUE(Machine(1)->aiActive);
    bot->GetDamage(10000, Bot(2), false);
    ASSERT_FALSE(bot->IsAlive());
    // Stops half a second short of the respawn time; the timer is then set to 0, and the 5 s that
    // follow carry the pending respawn past the end of the battle.
    engine.RunFor(GamePlayConstants::GetRespawnTime() - 0.5);  // within the spawn routine's delay
    match->SyncGameTimer(0);
    engine.RunFor(5);
    EXPECT_EQ(GamePlayManager::GameStatus, GameStatusEnum::EndGame);
    EXPECT_FALSE(bot->IsAlive());
    EXPECT_FALSE(Machine(1)->aiActive);
}

}  // namespace
}  // namespace BotTest
