// The HUD's layout at the two window sizes it is made for: everything on screen, the controls apart from
// one another, texts large enough to read, the field free for presses, and the result table readable.
#include "HudFixture.h"

#include "battle/match/GamePlayConstants.h"
#include "battle/score/MatchScoreInterface.h"
#include "battle/score/MultyplayerScorePanel.h"
#include "battle/score/Score.h"
#include "battle/score/ScoreHUD.h"
#include "battle/score/SingleScorePanel.h"
#include "profile/PlayerInfoManager.h"

#include "platform/core/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/VirtualButton.h"

#include <cmath>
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
    EXPECT_EQ(hud->pingText, nullptr);  // an online battle's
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

// 16:9 at two sizes, 4:3, 21:9, and a portrait window narrower than 4:3.
const auto kWindows = ::testing::Values(ScreenCase{1280, 720}, ScreenCase{1920, 1080}, ScreenCase{960, 720},
                                        ScreenCase{1680, 720}, ScreenCase{480, 800});
std::string WindowName(const ::testing::TestParamInfo<ScreenCase>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

INSTANTIATE_TEST_SUITE_P(Windows, HudLayoutTest, kWindows, WindowName);

// ---- the online battle ---------------------------------------------------------------------------------

// Relative luminance and contrast ratio of two colours, as readability guidelines measure them.
float Luminance(Color c) {
    auto channel = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * channel(c.r) + 0.7152f * channel(c.g) + 0.0722f * channel(c.b);
}
float Contrast(Color a, Color b) {
    const float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// The colour drawn under `text`: the images of its object and its parents, outermost first, each blended
// over what lies under it (over black, for the part of the battlefield a translucent outermost one lets
// through).
Color Background(const Text& text) {
    std::vector<const Image*> images;
    for (Transform* t = text.transform(); t; t = t->parent())
        for (Image* image : t->gameObject()->GetComponents<Image>())
            if (image->enabled()) images.push_back(image);
    Color under{0, 0, 0, 1};
    for (auto it = images.rbegin(); it != images.rend(); ++it) {
        const Color c = (*it)->drawColor();
        under = {c.r * c.a + under.r * (1 - c.a), c.g * c.a + under.g * (1 - c.a),
                 c.b * c.a + under.b * (1 - c.a), 1};
    }
    return under;
}

// A hosted online battle of 16 members, 8 a team, the local player in team 0.
class OnlineHudLayoutTest : public HudLayoutTest {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        Screen::SetSize(GetParam().width, GetParam().height);
        PlayerInfoManager::inst()->singlePlayer = false;
        LoadBattle("TestField");
        ClientThing::isConnected = true;
        ClientThing::IsServer = true;
        RunToCreateGame();
        hud = HUD::Instance();
        ASSERT_NE(hud, nullptr);
        for (int id = 0; id < kMembers; ++id)
            ASSERT_NE(Create(id, id == 0 ? "UNIT_0" : "BOT_1", id % 2), nullptr);
        RunToMatchStart();
    }
    void TearDown() override {
        PlayerInfoManager::inst()->singlePlayer = true;
        ClientThing::Online = false;
        ClientThing::IsServer = false;
        ClientThing::isConnected = false;
        HudLayoutTest::TearDown();
    }
    static constexpr int kMembers = 16;
};

TEST_P(OnlineHudLayoutTest, TheTeamCountersAndThePingLabelShowApartFromTheControls) {
    ASSERT_TRUE(ClientThing::Online);
    auto* score = FindObjectOfType<ScoreHUD>()->matchScoreInterface;
    ASSERT_TRUE(score->onlineScore->activeInHierarchy());
    EXPECT_FALSE(score->offlineScore->activeInHierarchy());
    FindObjectOfType<ScoreHUD>()->UpdateMultyplayerScore(4, 1, 7);
    ASSERT_NE(hud->pingText, nullptr);
    EXPECT_EQ(hud->pingText->gameObject()->name(), "PingText");
    hud->pingText->text = "Ping: 250ms";  // as the match session writes it

    const Rect ours = ScreenRectOf(score->onlineOurScoreText->gameObject());
    const Rect theirs = ScreenRectOf(score->onlineTheirScoreText->gameObject());
    const Rect clock = ScreenRectOf(score->timerText->gameObject());
    const Rect ping = ScreenRectOf(hud->pingText->gameObject());
    EXPECT_EQ(score->onlineOurScoreText->text, "7");
    EXPECT_EQ(score->onlineTheirScoreText->text, "4");
    EXPECT_LT(ours.center().x, theirs.center().x);  // ours on the left
    std::vector<Rect> taken = {clock, ScreenRectOf(hud->matchLog), ScreenRectOf(hud->backButton),
                               ScreenRectOf(hud->moveJoystickPositionController)};
    for (VirtualButton* button : GameObject::FindObjectsOfType<VirtualButton>())
        taken.push_back(ScreenRectOf(button->gameObject()));
    for (const Rect& r : {ours, theirs, ping}) {
        EXPECT_TRUE(OnScreen(r));
        for (const Rect& other : taken) EXPECT_FALSE(Overlap(r, other));
    }
    EXPECT_FALSE(Overlap(ours, theirs));
    for (Text* text : {score->onlineOurScoreText, score->onlineTheirScoreText, hud->pingText}) {
        EXPECT_TRUE(text->gameObject()->activeInHierarchy());
        EXPECT_TRUE(text->canvas()->enabled());
        EXPECT_GE(text->fontSize, kMinFontSize);
        EXPECT_TRUE(text->shadow);  // over the battlefield
    }

    match->SyncGameTimer(0.05f);
    RunUntil([] { return GamePlayManager::GameStatus == GameStatusEnum::EndGame; }, 1);
    EXPECT_FALSE(hud->pingText->gameObject()->activeInHierarchy());
}

TEST_P(OnlineHudLayoutTest, TheResultShowsBothTeamsReadablyWithTheOutcomeAndTheWayBack) {
    Score* score = Score::Instance();
    for (int id = 0; id < kMembers; ++id) score->UpdatePlayerScore(id, id % 5, id % 3);
    score->UpdateGameScore(0, 9, 1, 6);
    match->SyncGameTimer(0.05f);
    RunUntil([] { return GamePlayManager::GameStatus == GameStatusEnum::EndGame; }, 1);
    engine.RunFrames(1);
    auto* panel = FindObjectOfType<MultyplayerScorePanel>();
    ASSERT_TRUE(panel->IsShown());  // the host opens it at once
    EXPECT_EQ(panel->resultMessage->text, "Победа");
    EXPECT_EQ(panel->ourTeamScore->text, "9");
    EXPECT_EQ(panel->theirTeamScore->text, "6");
    ASSERT_EQ(panel->RowsTeam1().size(), 8u);
    ASSERT_EQ(panel->RowsTeam2().size(), 8u);

    const Rect window = ScreenRectOf(panel->panel);
    EXPECT_TRUE(OnScreen(window));
    auto inside = [&](const Rect& r) { return window.Contains(r.min()) && window.Contains(r.max()); };

    // Each team a column of rows in rank order, the two columns apart, ours on the left.
    std::vector<Rect> tables;
    for (const auto* bars : {&panel->playersScoreBarsTeam1, &panel->playersScoreBarsTeam2}) {
        Rect table{};
        float lastTop = window.y + window.height;
        for (PlayerScoreBar* row : *bars) {
            if (!row->gameObject()->activeSelf()) continue;
            const Rect r = ScreenRectOf(row->gameObject());
            SCOPED_TRACE(row->name->text);
            EXPECT_TRUE(inside(r));
            EXPECT_LE(r.y + r.height, lastTop);
            lastTop = r.y;
            table = table.width == 0 ? r : Rect{table.x, r.y, table.width, table.y + table.height - r.y};
            for (Text* t : {row->position, row->name, row->kills, row->deaths})
                EXPECT_TRUE(inside(ScreenRectOf(t->gameObject())));
            // A long name is cut at its column, before the kills.
            EXPECT_NE(row->name->GetComponent<RectMask2D>(), nullptr);
            const Rect name = ScreenRectOf(row->name->gameObject());
            EXPECT_LE(name.x + name.width, ScreenRectOf(row->kills->gameObject()).x);
        }
        tables.push_back(table);
    }
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_FALSE(Overlap(tables[0], tables[1]));
    EXPECT_LT(tables[0].x, tables[1].x);

    // Everything else the panel draws is inside it and clear of both tables and of one another.
    std::vector<Rect> others;
    for (GameObject* o : {panel->resultMessage->gameObject(), panel->raiting->gameObject(),
                          panel->gears->gameObject(), panel->ourTeamScore->gameObject(),
                          panel->theirTeamScore->gameObject(), GameObject::Find("MenuButton"),
                          GameObject::Find("OurTeamCaption"), GameObject::Find("TheirTeamCaption"),
                          GameObject::Find("RaitingLabel"), GameObject::Find("GearsLabel")}) {
        ASSERT_NE(o, nullptr);
        SCOPED_TRACE(o->name());
        const Rect r = ScreenRectOf(o);
        EXPECT_TRUE(inside(r));
        for (const Rect& t : tables) EXPECT_FALSE(Overlap(r, t));
        for (const Rect& other : others) EXPECT_FALSE(Overlap(r, other));
        others.push_back(r);
    }

    // Every text it draws is large enough and stands out from what is under it: 4.5:1, or 3:1 from
    // 24 units up.
    int texts = 0;
    for (Text* text : GameObject::FindObjectsOfType<Text>()) {
        if (!text->enabled() || text->text.empty() ||
            !text->transform()->IsChildOf(&panel->panel->transform()))
            continue;
        SCOPED_TRACE(text->gameObject()->name() + " '" + text->text + "'");
        ++texts;
        EXPECT_GE(text->fontSize, kMinFontSize);
        EXPECT_GE(Contrast(text->drawColor(), Background(*text)), text->fontSize >= 24 ? 3.0f : 4.5f);
    }
    EXPECT_GT(texts, 16 * 4);
    // The names are in the colours of their side.
    for (const PlayerScoreBar* row : panel->playersScoreBarsTeam1)
        EXPECT_EQ(row->name->color, Color::white());
    for (const PlayerScoreBar* row : panel->playersScoreBarsTeam2)
        EXPECT_EQ(row->name->color, PlayerScoreBar::kRedColor);

    // The way back takes the press, on top of everything.
    GameObject* hit = EventSystem::RaycastTop(ScreenRectOf(GameObject::Find("MenuButton")).center());
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == GameObject::Find("MenuButton") ||
                hit->transform().IsChildOf(&GameObject::Find("MenuButton")->transform()));
}

INSTANTIATE_TEST_SUITE_P(Windows, OnlineHudLayoutTest, kWindows, WindowName);

}  // namespace
}  // namespace BattleTest
