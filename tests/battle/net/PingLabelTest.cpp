// The ping label of the battle screen: an online battle's HUD gives it to the match session, in the top
// left corner (the back button is hidden online) and clear of the clock and the kill feed; a
// single-player one has no such object at all.
#include "tests/battle/BattleFixture.h"

#include "battle/hud/HUD.h"
#include "battle/score/MatchScoreInterface.h"
#include "battle/score/ScoreHUD.h"

#include "platform/core/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "profile/PlayerInfoManager.h"

#include <gtest/gtest.h>

namespace BattleTest {
namespace {

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

Rect ScreenRectOf(GameObject* object) { return object->GetComponent<RectTransform>()->ScreenRect(); }

class PingLabelTest : public BattleFixture {
protected:
    void TearDown() override { PlayerInfoManager::inst()->singlePlayer = true; }
};

TEST_F(PingLabelTest, AnOnlineBattleGivesTheSessionItsLabelAndASinglePlayerOneHasNone) {
    for (const Vector2 size : {Vector2(1280, 720), Vector2(1024, 768), Vector2(1920, 1080)}) {
        SCOPED_TRACE(size.x);
        Screen::SetSize(static_cast<int>(size.x), static_cast<int>(size.y));
        PlayerInfoManager::inst()->singlePlayer = false;
        ASSERT_TRUE(engine.LoadSceneNow(BattleScene::kSceneName));
        ::Text* ping = ClientThing::Instance()->pingText;
        ASSERT_NE(ping, nullptr);
        EXPECT_EQ(ping->text, "");
        HUD* hud = HUD::Instance();
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(ping->transform()->parent(), hud->mainCanvas->transform());
        const Rect label = ScreenRectOf(ping->gameObject());
        const Rect clock = ScreenRectOf(FindObjectOfType<ScoreHUD>()->matchScoreInterface->gameObject());
        const Rect feed = ScreenRectOf(hud->matchLog);
        EXPECT_EQ(ping, hud->pingText);
        EXPECT_LT(label.x, size.x * 0.3f);
        for (const Rect& other : {clock, feed}) EXPECT_FALSE(Overlap(label, other));

        PlayerInfoManager::inst()->singlePlayer = true;
        ASSERT_TRUE(engine.LoadSceneNow(BattleScene::kSceneName));
        EXPECT_EQ(ClientThing::Instance()->pingText, nullptr);
        EXPECT_EQ(GameObject::Find("PingText"), nullptr);
    }
}

}  // namespace
}  // namespace BattleTest
