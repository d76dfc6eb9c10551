#include "UiFixture.h"

#include <gtest/gtest.h>

namespace {

void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-3f);
    EXPECT_NEAR(r.y, y, 1e-3f);
    EXPECT_NEAR(r.width, w, 1e-3f);
    EXPECT_NEAR(r.height, h, 1e-3f);
}

TEST(RectTransformTest, CanvasMatchesTheHeightOfTheScreen) {
    Engine engine;
    Canvas* canvas = MakeCanvas();
    struct Case {
        int w, h;
        float scale, canvasWidth;
    };
    for (Case c : {Case{1280, 720, 1.0f, 1280}, Case{1920, 1080, 1.5f, 1280}, Case{2400, 1080, 1.5f, 1600},
                   Case{1024, 768, 768.0f / 720.0f, 960}}) {
        Screen::SetSize(c.w, c.h);
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f) << c.w << "x" << c.h;
        EXPECT_NEAR(canvas->size().x, c.canvasWidth, 1e-2f) << c.w << "x" << c.h;
        EXPECT_NEAR(canvas->size().y, 720.0f, 1e-2f) << c.w << "x" << c.h;
    }
    // Half way between matching the width and the height blends the two in log space.
    Screen::SetSize(2560, 720);
    canvas->matchWidthOrHeight = 0.5f;
    EXPECT_NEAR(canvas->scaleFactor(), std::sqrt(2.0f), 1e-4f);
    canvas->matchWidthOrHeight = 0.0f;
    EXPECT_NEAR(canvas->scaleFactor(), 2.0f, 1e-4f);
}

TEST(RectTransformTest, AnchorsPivotAndSizeAtTwoScreenSizes) {
    Engine engine;
    Canvas* canvas = MakeCanvas();

    // A 200 x 100 panel in the bottom-right corner, 20 units in from both edges.
    GameObject* panelObject = GameObject::Create("Panel", canvas->transform());
    RectTransform* panel = panelObject->AddComponent<RectTransform>();
    panel->SetAnchor({1, 0}, {-20, 20}, {200, 100});

    // A bar stretched across the top of the panel, 10 units high, inset by 5 at the sides.
    GameObject* barObject = GameObject::Create("Bar", &panelObject->transform());
    RectTransform* bar = barObject->AddComponent<RectTransform>();
    bar->anchorMin = {0, 1};
    bar->anchorMax = {1, 1};
    bar->pivot = {0.5f, 1};
    bar->anchoredPosition = {0, 0};
    bar->sizeDelta = {-10, 10};

    // A centred 50 x 50 icon with the default anchors and pivot, 10 units right of centre.
    GameObject* iconObject = GameObject::Create("Icon", &panelObject->transform());
    RectTransform* icon = iconObject->AddComponent<RectTransform>();
    icon->anchoredPosition = {10, 0};
    icon->sizeDelta = {50, 50};

    Screen::SetSize(1280, 720);
    ExpectRect(panel->WorldRect(), 1060, 20, 200, 100);
    ExpectRect(panel->ScreenRect(), 1060, 20, 200, 100);
    ExpectRect(bar->WorldRect(), 1065, 110, 190, 10);
    ExpectRect(icon->WorldRect(), 1145, 45, 50, 50);
    ExpectRect(icon->rect(), -25, -25, 50, 50);

    // 1920 x 1080: the same canvas layout, every pixel figure times 1.5.
    Screen::SetSize(1920, 1080);
    ExpectRect(panel->WorldRect(), 1060, 20, 200, 100);
    ExpectRect(panel->ScreenRect(), 1590, 30, 300, 150);
    ExpectRect(bar->ScreenRect(), 1597.5f, 165, 285, 15);
    ExpectRect(icon->ScreenRect(), 1717.5f, 67.5f, 75, 75);

    // A wider screen widens the canvas; the corner panel stays in its corner.
    Screen::SetSize(2400, 1080);
    ExpectRect(panel->WorldRect(), 1380, 20, 200, 100);
    EXPECT_NEAR(panel->ScreenRect().x + panel->ScreenRect().width, 2400 - 30, 1e-3f);
}

TEST(RectTransformTest, ScaleObjectsWithoutRectAndObjectsOffCanvas) {
    Engine engine;
    Canvas* canvas = MakeCanvas();
    RectTransform* box = MakeRect(canvas, "Box", 100, 100, 200, 100);
    box->pivot = {0.5f, 0.5f};
    box->anchoredPosition = {200, 150};  // the pivot, now the centre, at (200, 150)
    ExpectRect(box->WorldRect(), 100, 100, 200, 100);

    // Scaling about the pivot scales the children with it.
    box->transform()->SetLocalScale({0.5f, 0.5f, 1});
    ExpectRect(box->WorldRect(), 150, 125, 100, 50);
    ExpectRect(box->rect(), -100, -50, 200, 100);
    RectTransform* child = MakeRect(box, "Child", 20, 10, 40, 20);
    ExpectRect(child->WorldRect(), 160, 130, 20, 10);
    EXPECT_EQ(RectTransform::ParentScaleOf(*child->gameObject()), (Vector2{0.5f, 0.5f}));

    // An object without a RectTransform covers its parent's rect; its children lay out inside it.
    GameObject* plain = GameObject::Create("Plain", box->transform());
    ExpectRect(RectTransform::WorldRectOf(*plain), 150, 125, 100, 50);

    // Off any canvas there is no rect.
    GameObject* loose = GameObject::Create("Loose");
    RectTransform* looseRect = loose->AddComponent<RectTransform>();
    ExpectRect(looseRect->WorldRect(), 0, 0, 0, 0);
    EXPECT_EQ(looseRect->canvas(), nullptr);
    EXPECT_EQ(child->canvas(), canvas);
}

TEST(RectTransformTest, DrawOrderFollowsSortingOrderAndSkipsHiddenCanvases) {
    Engine engine;
    Canvas* hud = MakeCanvas("Hud", 5);
    Canvas* back = MakeCanvas("Back", 0);
    Canvas* modal = MakeCanvas("Modal", 10);
    Canvas* alsoBack = MakeCanvas("AlsoBack", 0);
    Canvas* nested = GameObject::Create("Nested", hud->transform())->AddComponent<Canvas>();
    nested->sortingOrder = 100;
    EXPECT_EQ(Canvas::DrawOrder(), (std::vector<Canvas*>{back, alsoBack, hud, modal}));
    EXPECT_FALSE(nested->drawn());

    modal->SetEnabled(false);
    back->gameObject()->SetActive(false);
    EXPECT_EQ(Canvas::DrawOrder(), (std::vector<Canvas*>{alsoBack, hud}));
}

}  // namespace
