// The bot roster of a single-player battle and the robot finder.
#include "BotFixture.h"

#include "app/PlayerInfoManager.h"
#include "battle/GameInfo.h"
#include "battle/PlayerFinder.h"

namespace BotTest {
namespace {

using BotsManagerTest = BotFixture;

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
    EXPECT_EQ(BotsManager::botsNames[5], "D.Va");
    EXPECT_EQ(BotsManager::botsResourceNames[5], "BOT_0");
}

// The robots of the battle other than the local player's.
size_t BotCount(GamePlayManager& match) {
    size_t bots = 0;
    for (auto& [id, robot] : match.AllRobots) bots += id != ClientThing::LocalPlayerId ? 1 : 0;
    return bots;
}

TEST_F(BotsManagerTest, AddsNoBotsOnlineNorWhileDisabled) {
    StartBots(BotsManager::kBotsCount, "TestField", false);
    EXPECT_EQ(BotCount(*match), 0u);
    roster->SetEnabled(true);
    roster->OnCreateGame(true);
    EXPECT_EQ(BotCount(*match), 0u);
}

TEST_F(BotsManagerTest, AnyRowCountAboveTheTablesStopsAtTheirEnd) {
    StartBots(9);
    EXPECT_EQ(BotCount(*match), BotsManager::botsNames.size());
}

class PlayerFinderTest : public BotFixture {
protected:
    // The player manager creates the local robot on "CreateGame".
    void StartWithPlayer(bool ar) {
        if (ar) PlayerInfoManager::inst()->isAr = true;
        StartBots(0);
        finder = FindObjectOfType<PlayerFinder>();
        ASSERT_NE(finder, nullptr);
        EXPECT_FALSE(finder->searcher->activeSelf());
        RunUntil([this] { return finder->player != nullptr || !finder->enabled(); }, 5);
    }
    PlayerFinder* finder = nullptr;
};

TEST_F(PlayerFinderTest, InThreeDModeTheArrowNeverShows) {
    StartWithPlayer(false);
    EXPECT_FALSE(finder->enabled());
    EventManager::TriggerEvent(EventManagerDataBase::b_RenderPlayer, false);
    engine.RunFrames(3);
    EXPECT_FALSE(finder->searcher->activeSelf());
}

TEST_F(PlayerFinderTest, InArModeTheArrowShowsWhileTheRobotIsOffScreenAndPointsAtIt) {
    StartWithPlayer(true);
    ASSERT_TRUE(finder->enabled());
    ASSERT_EQ(finder->player, static_cast<IDamagable*>(match->GetPlayerRobot()));
    GameObject* camera = GameObject::Create("Camera");
    camera->SetTag("MainCamera");
    const Vector3 robot = match->GetPlayerRobot()->GetPosition();
    // Looking straight down at a floor point 10 west of the robot: the robot lies east of it.
    camera->transform().SetPositionAndRotation(robot + Vector3{-10, 40, 0}, Quaternion::Euler(90, 0, 0));

    EventManager::TriggerEvent(EventManagerDataBase::b_RenderPlayer, true);
    engine.RunFrame();
    EXPECT_FALSE(finder->searcher->activeSelf());
    EventManager::TriggerEvent(EventManagerDataBase::b_RenderPlayer, false);
    engine.RunFrame();
    EXPECT_TRUE(finder->searcher->activeSelf());
    const Quaternion expected =
        Quaternion::Euler(0, 0, Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::down()));
    EXPECT_LT(Quaternion::Angle(finder->searcher->transform().rotation(), expected), 1.0f);
    EXPECT_NEAR(std::abs(finder->searcher->transform().eulerAngles().z - 180.0f), 90.0f, 1.0f);
}

}  // namespace
}  // namespace BotTest
