// How the program learns the end of an online battle: the multiplayer result panel on a host that plays
// the match out, and no result, said as a lost connection, when the match session gives up on the relay
// (it raises "EndGame" with false).
#include "app/Composition.h"
#include "battle/content/Content.h"
#include "battle/match/BattleScene.h"
#include "battle/match/EventManager.h"
#include "battle/match/GamePlayManager.h"
#include "battle/net/ClientThing.h"
#include "platform/core/Runtime.h"
#include "profile/PlayerInfoManager.h"

#include <gtest/gtest.h>

namespace {

using namespace GamePlay;

class OnlineResultTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(Game::Load(DefaultContentDirectory()));
        Game::Compose({.autopilot = true});
    }
    void SetUp() override {
        Random::InitState(3);
        PlayerInfoManager::inst()->singlePlayer = false;
        ASSERT_TRUE(engine.LoadSceneNow(BattleScene::kSceneName));
    }
    void TearDown() override {
        PlayerInfoManager::inst()->singlePlayer = true;
        ClientThing::Online = false;
        ClientThing::IsServer = false;
        ClientThing::isConnected = false;
    }
    // What the match session does once the relay has taken this device as the host.
    static void ConnectAsHost() {
        ClientThing::isConnected = true;
        ClientThing::IsServer = true;
        ClientThing::isHaveHost = true;
    }

    Engine engine{std::make_unique<VirtualClock>(60, 0)};
};

TEST_F(OnlineResultTest, AHostThatPlaysTheMatchOutEndsOnTheMultiplayerPanel) {
    engine.RunFrames(1);
    ConnectAsHost();
    Game::BattleResult result;
    ASSERT_TRUE(Game::PlayToResult(engine, result, Time::timeAsDouble() + 200));
    EXPECT_FALSE(result.ConnectionLost());
    EXPECT_EQ(result.panel(), nullptr);
    const MultyplayerScorePanel* panel = result.multyplayerPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->RowsTeam1().size(), 1u);
    EXPECT_EQ(panel->RowsTeam1()[0].position, 1);
    EXPECT_FALSE(panel->RowsTeam1()[0].isRedColor);
}

TEST_F(OnlineResultTest, ALostConnectionEndsTheBattleWithoutAResult) {
    // The relay never answers; the session's watchdog gives up after 10 s.
    bool lost = false;
    Game::BattleResult result;
    EXPECT_FALSE(Game::PlayToResult(engine, result, Time::timeAsDouble() + 200, [&] {
        if (!lost && Time::timeAsDouble() >= 10) {
            lost = true;
            EventManager::TriggerEvent(EventManagerDataBase::EndGame, false);
        }
    }));
    EXPECT_TRUE(lost);
    EXPECT_TRUE(result.ConnectionLost());
    EXPECT_FALSE(result.Shown());
    EXPECT_LT(Time::timeAsDouble(), 11);
}

TEST_F(OnlineResultTest, EndGameWithFalseOfflineIsNoLostConnection) {
    engine.RunFrames(1);
    ClientThing::Online = false;
    EventManager::TriggerEvent(EventManagerDataBase::EndGame, false);
    Game::BattleResult result;
    EXPECT_FALSE(result.ConnectionLost());
}

}  // namespace
