// How the program learns the end of an online battle: the multiplayer result panel on a host that plays
// the match out against a real relay (on the test's thread and the game's clock), and no result, said as
// a lost connection, when the match session gives up on a relay that is not there (it raises "EndGame"
// with false).
#include "app/Composition.h"
#include "battle/content/Content.h"
#include "battle/match/BattleScene.h"
#include "battle/match/EventManager.h"
#include "battle/match/GamePlayManager.h"
#include "battle/net/ClientThing.h"
#include "platform/core/Runtime.h"
#include "profile/PlayerInfoManager.h"
#include "relay_net/RelayClock.h"
#include "servers/relay/RelayServer.h"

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
    }
    void TearDown() override {
        PlayerInfoManager::inst()->singlePlayer = true;
        PlayerInfoManager::inst()->gameStartedEventData.reset();
        ClientThing::Online = false;
        ClientThing::IsServer = false;
        ClientThing::isConnected = false;
    }
    Engine engine{std::make_unique<VirtualClock>(60, 0)};
};

TEST_F(OnlineResultTest, AHostThatPlaysTheMatchOutEndsOnTheMultiplayerPanel) {
    // A room of this device and one bot; the relay runs between the game's frames, on the game's time.
    ManualRelayClock relayClock;
    RelayServer relay(&relayClock, 5);
    std::string error;
    RoomSpec room;
    room.token = 31;
    room.bots = 1;
    ASSERT_TRUE(relay.core().CreateRoom(room, error)) << error;
    RelayServerOptions options;
    options.listen = "127.0.0.1";
    options.port = 0;
    options.controlPort = 0;
    ASSERT_TRUE(relay.Open(options, error)) << error;
    GameStartedEventData started;
    started.relay = RelayData{"::ffff:127.0.0.1", relay.port()};
    started.token = 31;
    PlayerInfoManager::inst()->gameStartedEventData = started;
    ASSERT_TRUE(engine.LoadSceneNow(BattleScene::kSceneName));

    Game::BattleResult result;
    ASSERT_TRUE(Game::PlayToResult(engine, result, Time::timeAsDouble() + 200, [&] {
        relayClock.Set(static_cast<int32_t>(Time::timeAsDouble() * 1000));
        relay.RunOnce(0);
    }));
    EXPECT_TRUE(ClientThing::IsServer);
    EXPECT_FALSE(result.ConnectionLost());
    EXPECT_EQ(result.panel(), nullptr);
    const MultyplayerScorePanel* panel = result.multyplayerPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->RowsTeam1().size(), 1u);
    ASSERT_EQ(panel->RowsTeam2().size(), 1u);
    EXPECT_FALSE(panel->RowsTeam1()[0].isRedColor);
    EXPECT_TRUE(panel->RowsTeam2()[0].isRedColor);

    // The host's score reached the relay: its own kills and deaths as its panel shows them.
    std::vector<RoomResult> results;
    for (int i = 0; i < 200 && results.empty(); ++i) {
        relay.RunOnce(10);
        results = relay.core().TakeResults();
    }
    ASSERT_EQ(results.size(), 1u);
    ASSERT_FALSE(results[0].members.empty());
    EXPECT_EQ(results[0].members[0].kills, panel->RowsTeam1()[0].kills);
    EXPECT_EQ(results[0].members[0].deaths, panel->RowsTeam1()[0].deaths);
}

TEST_F(OnlineResultTest, ALostConnectionEndsTheBattleWithoutAResult) {
    // Nothing listens on the relay's port; the session gives up within its 10 s watchdog.
    GameStartedEventData started;
    started.relay = RelayData{"::ffff:127.0.0.1", 9};
    started.token = 31;
    PlayerInfoManager::inst()->gameStartedEventData = started;
    ASSERT_TRUE(engine.LoadSceneNow(BattleScene::kSceneName));
    Game::BattleResult result;
    EXPECT_FALSE(Game::PlayToResult(engine, result, Time::timeAsDouble() + 200));
    EXPECT_TRUE(result.ConnectionLost());
    EXPECT_FALSE(result.Shown());
    EXPECT_LT(Time::timeAsDouble(), 11);
}

TEST_F(OnlineResultTest, EndGameWithFalseOfflineIsNoLostConnection) {
    ASSERT_TRUE(engine.LoadSceneNow(BattleScene::kSceneName));
    engine.RunFrames(1);
    ClientThing::Online = false;
    EventManager::TriggerEvent(EventManagerDataBase::EndGame, false);
    Game::BattleResult result;
    EXPECT_FALSE(result.ConnectionLost());
}

}  // namespace
