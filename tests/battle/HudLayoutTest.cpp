// The HUD's layout at the two window sizes it is made for: everything on screen, the controls apart from
// one another, texts large enough to read, the field free for presses, and the result table readable.
#include "HudFixture.h"

#include "battle/match/GamePlayConstants.h"
#include "battle/score/MatchScoreInterface.h"
#include "battle/score/ScoreHUD.h"
#include "battle/score/SingleScorePanel.h"

#include "platform/core/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/VirtualButton.h"

#include <string>
#include <vector>

namespace BattleTest {
namespace {

constexpr float kMinFontSize = 18;  // canvas units: 18 px at 720 lines, 27 px at 1080

struct ScreenCase {
    int width, height;
};

class HudLayoutTest : public HudFixture, public ::testing::WithParamInterface<ScreenCase> {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        Screen::SetSize(GetParam().width, GetParam().height);
        StartDuel();
        RunPastProtection();
    }

    // Canvas units to pixels: by the height, or by a 16:10 width in a narrower window.
    float Scale() const {
        return std::min(static_cast<float>(GetParam().height) / 720,
                        static_cast<float>(GetParam().width) / 1152);
    }
    Rect ScreenRectOf(GameObject* object) { return object->GetComponent<RectTransform>()->ScreenRect(); }

    // The graphics drawn now on `canvas`.
    static std::vector<Graphic*> Drawn(Canvas* canvas) {
        std::vector<Graphic*> out;
        for (Graphic* g : GameObject::FindObjectsOfType<Graphic>())
            if (g->enabled() && g->canvas() == canvas) out.push_back(g);
        return out;
    }

    bool OnScreen(const Rect& r) const {
        const float w = static_cast<float>(GetParam().width), h = static_cast<float>(GetParam().height);
        return r.x >= -0.5f && r.y >= -0.5f && r.x + r.width <= w + 0.5f && r.y + r.height <= h + 0.5f;
    }
};

bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST_P(HudLayoutTest, EverythingShownIsOnScreenAndTextsAreReadable) {
    for (Canvas* canvas : {hud->mainCanvas, hud->infoCanvas}) {
        for (Graphic* g : Drawn(canvas)) {
            // The dial is a ring round the bottom-right corner: only its quarter on screen is meant to show.
            if (g->gameObject() == hud->rotateJoystick) continue;
            SCOPED_TRACE(g->gameObject()->name());
            EXPECT_TRUE(OnScreen(g->ScreenRect()));
            if (auto* text = dynamic_cast<Text*>(g)) {
                EXPECT_GE(text->fontSize, kMinFontSize);
            }
        }
    }
    // The dial's centre is the corner the turret turn is measured about.
    const Rect dial = ScreenRectOf(hud->rotateJoystick);
    EXPECT_NEAR(dial.center().x, static_cast<float>(GetParam().width), 0.5f);
    EXPECT_NEAR(dial.center().y, 0, 0.5f);
}

TEST_P(HudLayoutTest, ControlsSitInTheirCornersApartAndScaleWithTheWindow) {
    const float w = static_cast<float>(GetParam().width), h = static_cast<float>(GetParam().height);
    std::vector<Rect> buttons;
    for (VirtualButton* button : GameObject::FindObjectsOfType<VirtualButton>()) {
        const Rect r = ScreenRectOf(button->gameObject());
        EXPECT_GT(r.center().x, w * 0.6f) << button->buttonName;
        EXPECT_LT(r.center().y, h * 0.6f) << button->buttonName;
        EXPECT_NEAR(r.width, button->buttonName == "Shoot" ? 170 * Scale() : 118 * Scale(), 0.5f);
        for (const Rect& other : buttons) EXPECT_FALSE(Overlap(r, other)) << button->buttonName;
        buttons.push_back(r);
    }
    EXPECT_EQ(buttons.size(), 3u);

    const Rect area = ScreenRectOf(hud->moveJoystickPositionController);
    const Rect stick = ScreenRectOf(hud->moveJoystick);
    EXPECT_EQ(area.x, 0);
    EXPECT_EQ(area.y, 0);
    EXPECT_TRUE(area.Contains(stick.min()) && area.Contains(stick.max()));
    for (const Rect& b : buttons) EXPECT_FALSE(Overlap(area, b));

    const Rect back = ScreenRectOf(hud->backButton);
    EXPECT_LT(back.center().x, w * 0.1f);
    EXPECT_GT(back.center().y, h * 0.85f);
    const Rect clock =
        ScreenRectOf(FindObjectOfType<ScoreHUD>()->matchScoreInterface->timerText->gameObject());
    EXPECT_NEAR(clock.center().x, w / 2, 0.5f);
    EXPECT_GT(clock.y, h * 0.8f);
    const Rect feed = ScreenRectOf(hud->matchLog);
    EXPECT_GT(feed.x, w / 2);
    EXPECT_FALSE(Overlap(feed, clock));
    EXPECT_FALSE(Overlap(back, clock));
    EXPECT_FALSE(Overlap(back, feed));
    for (const Rect& b : buttons) EXPECT_FALSE(Overlap(stick, b));
}

TEST_P(HudLayoutTest, APressOnTheFieldIsNotOnTheHud) {
    const float w = static_cast<float>(GetParam().width), h = static_cast<float>(GetParam().height);
    // The middle of the field, under the bars, the crosshair, the countdown and the feed.
    for (Vector2 p : {Vector2(w / 2, h / 2), Vector2(w / 2, h * 0.75f), Vector2(w * 0.8f, h * 0.8f)})
        EXPECT_EQ(EventSystem::RaycastTop(p), nullptr) << p.x << "," << p.y;
    // The controls take their presses.
    EXPECT_EQ(EventSystem::RaycastTop(ScreenRectOf(hud->backButton).center()), hud->backButton);
    EXPECT_NE(EventSystem::RaycastTop(ScreenRectOf(hud->moveJoystickPositionController).center()), nullptr);
}

TEST_P(HudLayoutTest, TheSinglePlayerResultIsATableOnTopOfTheHud) {
    match->SyncGameTimer(0.05f);
    RunUntil([] { return GamePlayManager::GameStatus == GameStatusEnum::EndGame; }, 1);
    auto* panel = FindObjectOfType<SingleScorePanel>();
    ASSERT_TRUE(panel->IsShown());
    const Rect window = ScreenRectOf(panel->panel);
    EXPECT_TRUE(OnScreen(window));
    float lastTop = window.y + window.height;
    for (PlayerScoreBar* row : panel->playersScoreBars) {
        if (!row->gameObject()->activeSelf()) continue;
        const Rect r = ScreenRectOf(row->gameObject());
        EXPECT_TRUE(window.Contains(r.min()) && window.Contains(r.max())) << row->name->text;
        EXPECT_LE(r.y + r.height, lastTop);  // rank order, top to bottom, apart
        lastTop = r.y;
        // Four columns left to right, none overlapping.
        std::vector<Rect> cells;
        for (Text* t : {row->position, row->name, row->kills, row->deaths}) {
            const Rect c = ScreenRectOf(t->gameObject());
            if (!cells.empty()) {
                EXPECT_GE(c.x, cells.back().x + cells.back().width - 0.5f);
            }
            EXPECT_GE(t->fontSize, kMinFontSize);
            cells.push_back(c);
        }
    }
    // Nothing of the HUD's other layers is over it.
    EXPECT_GE(panel->panel->GetComponent<RectTransform>()->canvas()->sortingOrder,
              hud->mainCanvas->sortingOrder);
    EXPECT_FALSE(hud->infoCanvas->enabled());
    EXPECT_FALSE(hud->hpBarsCanvas->enabled());
    GameObject* hit = EventSystem::RaycastTop(window.center());
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit->transform().IsChildOf(&panel->panel->transform()) || hit == panel->panel);
}

INSTANTIATE_TEST_SUITE_P(Windows, HudLayoutTest,
                         // 16:9 at two sizes, 4:3, 21:9, and a portrait window narrower than 4:3.
                         ::testing::Values(ScreenCase{1280, 720}, ScreenCase{1920, 1080},
                                           ScreenCase{960, 720}, ScreenCase{1680, 720}, ScreenCase{480, 800}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace BattleTest
