#pragma once
// A battle with the bots installed: the battle screen on the test battlefield (or a content one) with
// as many bots of the roster as a test asks for, on the real runtime, physics and nav mesh.
#include "tests/battle/BattleFixture.h"

#include "app/Composition.h"

#include "battle/match/BotsManager.h"
#include "battle/player/PlayerManager.h"
#include "battle/robot/EnemyControll.h"
#include "bot_ai/BotAi.h"
#include "bot_ai/StateController.h"

namespace BotTest {

using namespace GamePlay;
using BotAi::StateController;

class BotFixture : public BattleTest::BattleFixture {
protected:
    static void SetUpTestSuite() {
        BattleFixture::SetUpTestSuite();
        ASSERT_TRUE(Game::Load(DefaultContentDirectory()));
        Game::Compose({});  // the local player's robot and the roster, as the program has them
    }

    void TearDown() override {
        ClientThing::Online = false;
        ClientThing::IsServer = false;
    }

    // Loads the battle screen on `mapName` + "0" with `bots` roster bots and runs it until "CreateGame".
    void StartBots(int bots, const std::string& mapName = "TestField", bool rosterEnabled = true) {
        LoadBattle(mapName);
        if (HasFatalFailure()) return;
        roster = FindObjectOfType<BotsManager>();
        ASSERT_NE(roster, nullptr);
        roster->botsCount = bots;
        roster->SetEnabled(rosterEnabled);
        RunToCreateGame();
    }

    EnemyControll* Bot(int playerId) {
        return dynamic_cast<EnemyControll*>(match->AllRobots[playerId].get());
    }
    StateController* Machine(int playerId) {
        EnemyControll* bot = Bot(playerId);
        return bot ? bot->GetComponent<StateController>() : nullptr;
    }

    BotsManager* roster = nullptr;
};

}  // namespace BotTest
