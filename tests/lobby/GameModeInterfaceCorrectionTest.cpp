/*
 * Loads a small HUD scene in a real engine and checks how GameModeInterfaceCorrection adjusts it
 * in each game mode. Build stores the mode in PlayerInfoManager, loads the scene and runs one
 * frame. The tests then read the back button, the log's position and the EndGame listener count.
 * The raw pointers they use are filled by the scene's builder, so they hold nothing before Build.
 */
#include "battle/match/EventManager.h"
#include "lobby/GameModeInterfaceCorrection.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "profile/PlayerInfoManager.h"

#include <gtest/gtest.h>

namespace {

using GamePlay::EventManager;
using GamePlay::EventManagerDataBase;

class GameModeInterfaceCorrectionTest : public ::testing::Test {
protected:
    void Build(bool singlePlayer) {
        PlayerInfoManager::inst()->singlePlayer = singlePlayer;
        SceneManager::RegisterScene("HudCorrectionTest", [this] {
            bus = GameObject::Create("EventManager")->AddComponent<EventManager>();
            GameObject* canvas = GameObject::Create("Canvas");
            canvas->AddComponent<RectTransform>();
            canvas->AddComponent<Canvas>();
            backButton = GameObject::Create("BackButton", &canvas->transform());
            backButton->AddComponent<RectTransform>();
            // Starts hidden, so an active button in the single-player test can only be the
            // component's doing.
            backButton->SetActive(false);
            matchLog = GameObject::Create("MatchLog", &canvas->transform())->AddComponent<RectTransform>();
            // The x of 20 is the baseline: single player must shift it by 100 to 120, multiplayer
            // must leave it, and y stays at -140.
            matchLog->SetAnchor({0, 1}, {20, -140}, {360, 200});
            auto* correction = GameObject::Create("GameModeInterfaceCorrection")
                                   ->AddComponent<GameModeInterfaceCorrection>();
            correction->backButton = backButton;
            correction->matchLog = matchLog->gameObject();
        });
        ASSERT_TRUE(engine.LoadSceneNow("HudCorrectionTest"));
        engine.RunFrame();
    }

    // Uses find, so counting never adds a channel; a missing dictionary and a missing channel both
    // count as 0.
    int EndGameListeners() const {
        if (!bus->eventDictionaryBool) return 0;
        auto& channel = *bus->eventDictionaryBool;
        auto it = channel.find(EventManagerDataBase::EndGame);
        return it == channel.end() ? 0 : it->second.Count();
    }

    Engine engine;
    EventManager* bus = nullptr;
    GameObject* backButton = nullptr;
    RectTransform* matchLog = nullptr;
};

TEST_F(GameModeInterfaceCorrectionTest, SinglePlayerShowsTheBackButtonUntilTheEndAndMovesTheKillFeedRight) {
    Build(true);
    EXPECT_TRUE(backButton->activeSelf());
    EXPECT_FLOAT_EQ(matchLog->anchoredPosition.x, 120);
    EXPECT_FLOAT_EQ(matchLog->anchoredPosition.y, -140);
    EventManager::TriggerEvent(EventManagerDataBase::EndGame, true);
    EXPECT_FALSE(backButton->activeSelf());
}

TEST_F(GameModeInterfaceCorrectionTest, MultiplayerHidesTheBackButtonAndLeavesTheKillFeed) {
    Build(false);
    EXPECT_FALSE(backButton->activeSelf());
    EXPECT_FLOAT_EQ(matchLog->anchoredPosition.x, 20);
    EXPECT_EQ(EndGameListeners(), 0);
}

TEST_F(GameModeInterfaceCorrectionTest, ItStopsListeningWhenDestroyed) {
    Build(true);
    EXPECT_EQ(EndGameListeners(), 1);
    Object::Destroy(FindObjectOfType<GameModeInterfaceCorrection>()->gameObject());
    engine.RunFrame();
    EXPECT_EQ(EndGameListeners(), 0);
    // Switched on by hand so that a handler left behind would give itself away by hiding the
    // button again.
    backButton->SetActive(true);
    EventManager::TriggerEvent(EventManagerDataBase::EndGame, true);
    EXPECT_TRUE(backButton->activeSelf());
}

}  // namespace
