/*
 * Checks that the UiBuild helpers place objects at the expected canvas rectangles and that pointer
 * events reach a button but pass by labels and plain images. The fixture builds a canvas with a
 * centred panel. One test puts a child under the panel per builder and compares world rects; the
 * other sends a press and release through EventSystem.
 */
#include "platform/ui/UiBuild.h"

#include "platform/core/Runtime.h"
#include "platform/core/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace UiBuild;

struct UiBuildTest : ::testing::Test {
    // Runs after the members below are built, in their declared order, because the canvas needs
    // the engine and the panel needs the canvas. Rects read later follow this size.
    void SetUp() override { Screen::SetSize(1280, 720); }
    Engine engine;
    Canvas* canvas = MakeCanvas("Canvas", &GameObject::Create("Root")->transform(), 0);
    // 400 x 200 in the middle of the 1280 x 720 canvas: its bottom-left corner is at (440, 260).
    GameObject* panel = Node("Panel", canvas->transform(), {0.5f, 0.5f}, {0, 0}, {400, 200});
};

TEST_F(UiBuildTest, EachBuilderPlacesItsObjectInItsParent) {
    Transform* parent = &panel->transform();
    struct Case {
        const char* what;
        std::function<GameObject*()> make;
        Rect expected;
    };
    // Anchor {1, 0} is the panel's bottom-right corner, (840, 260), and the offset moves it to
    // (790, 290). Node centres 60 x 40 there, so its corner is (760, 270); Pinned puts its own
    // bottom-right corner there, so it starts at (730, 290).
    const Case cases[] = {
        {"node: the centre from the anchor",
         [&] {
             return Node("N", parent, {1, 0}, {-50, 30}, {60, 40});
         },
         {760, 270, 60, 40}},
        {"pinned: the same corner from the anchor",
         [&] {
             return Pinned("P", parent, {1, 0}, {-50, 30}, {60, 40});
         },
         {730, 290, 60, 40}},
        {"fill, inset", [&] { return Fill("F", parent, 10); }, {450, 270, 380, 180}},
        {"span between anchors",
         [&] {
             return Span("S", parent, {0, 0}, {0.5f, 1});
         },
         {440, 260, 200, 200}},
        {"column of a row",
         [&] {
             GameObject* cell = GameObject::Create("C", parent);
             PlaceColumn(cell, 20, 100);
             return cell;
         },
         {460, 260, 100, 200}},
    };
    for (const Case& c : cases) {
        const Rect r = RectTransform::WorldRectOf(*c.make());
        EXPECT_NEAR(r.x, c.expected.x, 1e-3f) << c.what;
        EXPECT_NEAR(r.y, c.expected.y, 1e-3f) << c.what;
        EXPECT_NEAR(r.width, c.expected.width, 1e-3f) << c.what;
        EXPECT_NEAR(r.height, c.expected.height, 1e-3f) << c.what;
    }
    // Placing again reuses the object's rect.
    Place(panel, {0, 0}, {100, 100}, {50, 50});
    EXPECT_EQ(panel->GetComponents<RectTransform>().size(), 1u);
}

TEST_F(UiBuildTest, ALabelOnAButtonLetsTheClickThroughAndAPlainImageTakesNoPointer) {
    Button* button = AddButton(panel, "rounded", Color(0, 0, 1, 1));
    int clicks = 0;
    button->onClick.Add(Delegate<void()>(&clicks, [&clicks] { ++clicks; }));
    Text* label =
        AddText(Fill("Label", &panel->transform()), "OK", {.fontSize = 30, .bold = true, .shadow = true});
    EXPECT_EQ(label->text, "OK");
    EXPECT_EQ(label->fontSize, 30);
    EXPECT_TRUE(label->bold);
    EXPECT_TRUE(label->shadow);
    EXPECT_FALSE(label->raycastTarget);

    // The middle of the panel, where the filled label lies over the button.
    EventSystem::PointerDown(0, {640, 360});
    EventSystem::PointerUp(0, {640, 360});
    EXPECT_EQ(clicks, 1);

    // The plate's centre is at (100, 100), clear of the panel, so the ray meets nothing but the
    // plate.
    AddImage(Node("Plate", canvas->transform(), {0, 0}, {100, 100}, {100, 100}), "", Color::white());
    EXPECT_EQ(EventSystem::RaycastTop({100, 100}), nullptr);
}

}  // namespace
