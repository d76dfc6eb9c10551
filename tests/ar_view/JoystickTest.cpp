/*
 * Tests an on-screen movement stick made of a touch area, a base and a knob. A press on the area
 * brings the base under the finger, a drag moves the knob and writes named VirtualInput axes, and
 * a release puts everything back. A test calls Build first, which loads the scene and records
 * where the base rests, then sends pointer events and compares axis values and screen positions.
 * Distances are in screen pixels and depend on the screen width given to Build.
 */
#include "UiScene.h"

#include "ar_view/Joystick.h"
#include "ar_view/MoveJoystickPosition.h"
#include "platform/ui/VirtualInput.h"
#include "profile/PlayerInfoManager.h"

#include <gtest/gtest.h>

namespace {

// The battle's movement stick: a touch area over the lower left of the screen, the base resting in it,
// the knob on the base.
class JoystickTest : public ::testing::Test {
protected:
    // Can be called again within a test: it loads the scene anew and points area, base and knob at
    // the new objects. The screen size is set before loading because the stick's range follows
    // from it.
    void Build(int screenWidth, int screenHeight, Joystick::AxisOption axes = Joystick::AxisOption::Both) {
        Screen::SetSize(screenWidth, screenHeight);
        ASSERT_TRUE(UiScene::Load(engine, "JoystickTest", [this, axes] {
            GameObject* canvas = UiScene::Canvas();
            area = UiScene::Picture("MoveArea", canvas, {0, 0}, {0, 0}, {640, 720});
            base = UiScene::Picture("Base", area, {0, 0}, {120, 120}, {220, 220});
            GameObject* knobObject = UiScene::Picture("Knob", base, {0.5f, 0.5f}, {0, 0}, {100, 100});
            knob = knobObject->AddComponent<Joystick>();
            // The knob needs its base and axis names before it wakes, so they are assigned inside
            // the builder and not after Load.
            knob->joystickBackground = base;
            knob->horizontalAxisName = "HorizontalPosition";
            knob->verticalAxisName = "VerticalPosition";
            knob->axesToUse = axes;
            area->AddComponent<MoveJoystickPosition>()->joystick = knob;
        }));
        engine.RunFrame();
        // Measured after a frame and before any press, so that later checks can tell whether the
        // base came back.
        rest = UiScene::Center(*base);
    }

    // Measured from the base and not from the screen, so it stays meaningful after the base has
    // jumped to the finger.
    Vector2 KnobOffset() const { return UiScene::Center(*knob->gameObject()) - UiScene::Center(*base); }

    Engine engine;
    GameObject* area = nullptr;
    GameObject* base = nullptr;
    Joystick* knob = nullptr;
    Vector2 rest;
};

TEST_F(JoystickTest, DraggingFiveHundredPixelsRightOnAThousandPixelScreenGivesFullRightAndAKnobHundredOut) {
    Build(1000, 600);
    // The range is a tenth of the screen width: 1000 pixels give 100.
    EXPECT_FLOAT_EQ(knob->MovementRange, 100);
    const Vector2 press{300, 250};
    EventSystem::PointerDown(0, press);
    engine.RunFrame();
    EXPECT_NEAR(UiScene::Center(*base).x, press.x, 0.01f) << "the base jumps under the finger";
    EXPECT_NEAR(UiScene::Center(*base).y, press.y, 0.01f);
    // The drag goes five times past the range of 100, so the axis stops at 1 and the knob stays
    // 100 pixels out.
    UiScene::Drag(engine, 0, press, press + Vector2(500, 0));
    EXPECT_NEAR(VirtualInput::GetAxis("HorizontalPosition"), 1.0f, 1e-5f);
    EXPECT_NEAR(VirtualInput::GetAxis("VerticalPosition"), 0.0f, 1e-5f);
    EXPECT_NEAR(KnobOffset().x, 100, 0.01f);
    EXPECT_NEAR(KnobOffset().y, 0, 0.01f);
}

TEST_F(JoystickTest, ReleasingReturnsBothAxesToZeroAndTheBaseToItsRestingPlace) {
    Build(1000, 600);
    const Vector2 press{350, 300};
    EventSystem::PointerDown(0, press);
    UiScene::Drag(engine, 0, press, press + Vector2(-40, 70));
    // The axis value is the drag divided by the range: -40 / 100 = -0.4, and 70 / 100 = 0.7 below.
    EXPECT_NEAR(VirtualInput::GetAxis("HorizontalPosition"), -0.4f, 1e-4f);
    EXPECT_NEAR(VirtualInput::GetAxis("VerticalPosition"), 0.7f, 1e-4f);
    EventSystem::PointerUp(0, press + Vector2(-40, 70));
    engine.RunFrame();
    EXPECT_EQ(VirtualInput::GetAxis("HorizontalPosition"), 0);
    EXPECT_EQ(VirtualInput::GetAxis("VerticalPosition"), 0);
    EXPECT_NEAR(UiScene::Center(*base).x, rest.x, 0.01f);
    EXPECT_NEAR(UiScene::Center(*base).y, rest.y, 0.01f);
    EXPECT_NEAR(KnobOffset().magnitude(), 0, 0.01f) << "the knob is back on the base";
    // The remembered resting place must not have been overwritten by the spot where the finger
    // pressed.
    EXPECT_EQ(knob->m_StartBackgroundPosition, rest);
}

TEST_F(JoystickTest, TheKnobIsClampedToASquareNotACircle) {
    Build(1000, 600);
    const Vector2 press{300, 300};
    EventSystem::PointerDown(0, press);
    // Both parts of the drag exceed 100 and are limited separately, giving (100, -100). A circular
    // limit would shorten the 500-pixel drag to (80, -60) and the axes to 0.8 and -0.6.
    UiScene::Drag(engine, 0, press, press + Vector2(400, -300));
    EXPECT_NEAR(VirtualInput::GetAxis("HorizontalPosition"), 1.0f, 1e-5f);
    EXPECT_NEAR(VirtualInput::GetAxis("VerticalPosition"), -1.0f, 1e-5f);
    EXPECT_NEAR(KnobOffset().x, 100, 0.01f);
    EXPECT_NEAR(KnobOffset().y, -100, 0.01f);
}

TEST_F(JoystickTest, HoldingDimsEveryPictureOfTheStickAndReleasingMakesThemOpaque) {
    Build(1000, 600);
    // The count is checked first because the loops below would pass without testing anything if
    // the list were empty.
    ASSERT_EQ(knob->allImages.size(), 2u);  // the knob and the base; the touch area is not the stick's
    const Vector2 press{300, 300};
    EventSystem::PointerDown(0, press);
    for (Image* image : knob->allImages) EXPECT_FLOAT_EQ(image->color.a, Joystick::kDimAlpha);
    EXPECT_FLOAT_EQ(area->GetComponent<Image>()->color.a, 1);
    EventSystem::PointerUp(0, press);
    for (Image* image : knob->allImages) EXPECT_EQ(image->color, Color(1, 1, 1, 1));
}

TEST_F(JoystickTest, PressingTheKnobItselfDimsWithoutMovingTheBase) {
    Build(1000, 600);
    // The knob rests at the middle of the base, so this press lands on the knob and not on the
    // surrounding area.
    EventSystem::PointerDown(0, rest);
    engine.RunFrame();
    for (Image* image : knob->allImages) EXPECT_FLOAT_EQ(image->color.a, Joystick::kDimAlpha);
    UiScene::Drag(engine, 0, rest, rest + Vector2(0, 50));
    EXPECT_NEAR(VirtualInput::GetAxis("VerticalPosition"), 0.5f, 1e-4f);
    EXPECT_NEAR(UiScene::Center(*base).y, rest.y, 0.01f);
}

TEST_F(JoystickTest, ASingleAxisStickWritesOnlyItsAxis) {
    Build(1000, 600, Joystick::AxisOption::OnlyHorizontal);
    // Set before the press, so that the press, the drag and the release are all shown to leave it
    // alone.
    VirtualInput::SetAxis("VerticalPosition", 0.25f);  // another writer's value stays
    const Vector2 press{300, 300};
    EventSystem::PointerDown(0, press);
    UiScene::Drag(engine, 0, press, press + Vector2(60, 80));
    // 60 of 100 pixels sideways. The 80 pixels upward must reach neither the vertical axis nor the
    // knob.
    EXPECT_NEAR(VirtualInput::GetAxis("HorizontalPosition"), 0.6f, 1e-4f);
    EXPECT_FLOAT_EQ(VirtualInput::GetAxis("VerticalPosition"), 0.25f);
    EXPECT_NEAR(KnobOffset().y, 0, 0.01f) << "the knob keeps to its axis";
    EventSystem::PointerUp(0, press + Vector2(60, 80));
    EXPECT_EQ(VirtualInput::GetAxis("HorizontalPosition"), 0);
    EXPECT_FLOAT_EQ(VirtualInput::GetAxis("VerticalPosition"), 0.25f);
}

TEST_F(JoystickTest, MovementRangeScalesWithTheScreenWidth) {
    struct Case {
        int width;
        float range;
    };
    // The height stays at 720 throughout, so the differing ranges come from the width alone.
    for (Case c : {Case{1000, 100}, Case{1080, 108}, Case{1920, 192}}) {
        Build(c.width, 720);
        EXPECT_FLOAT_EQ(knob->MovementRange, c.range) << c.width;
    }
}

TEST_F(JoystickTest, AStickSwitchedOffWhileHeldLetsGo) {
    Build(1000, 600);
    const Vector2 press{300, 300};
    EventSystem::PointerDown(0, press);
    UiScene::Drag(engine, 0, press, press + Vector2(0, 100));
    ASSERT_NEAR(VirtualInput::GetAxis("VerticalPosition"), 1.0f, 1e-5f);
    // No PointerUp is ever sent. Switching off the parent area has to clear the axis by itself,
    // and at once, since no frame runs before the check; otherwise the robot would keep moving.
    area->SetActive(false);
    EXPECT_EQ(VirtualInput::GetAxis("VerticalPosition"), 0);
    area->SetActive(true);
    EXPECT_NEAR(UiScene::Center(*base).y, rest.y, 0.01f);
    for (Image* image : knob->allImages) EXPECT_FLOAT_EQ(image->color.a, 1);
}

TEST_F(JoystickTest, AfterAResizeTheBaseReturnsToItsPlaceInTheNewLayout) {
    Build(1000, 600);
    const Vector2 press{300, 300};
    EventSystem::PointerDown(0, press);
    UiScene::Drag(engine, 0, press, press + Vector2(30, 30));
    // The screen changes while the finger is still down, so a resting place remembered in old
    // pixels would be wrong by the time of the release.
    Screen::SetSize(2000, 1200);  // the canvas scales twice as large
    EventSystem::PointerUp(0, press + Vector2(30, 30));
    // rest was measured on the 1000 x 600 screen, so the same place in the layout is now at twice
    // those coordinates.
    EXPECT_NEAR(UiScene::Center(*base).x, rest.x * 2, 0.01f);
    EXPECT_NEAR(UiScene::Center(*base).y, rest.y * 2, 0.01f);
    EXPECT_EQ(knob->m_StartBackgroundPosition, UiScene::Center(*base));
    EXPECT_NEAR(KnobOffset().magnitude(), 0, 0.01f);
}

TEST_F(JoystickTest, TheTouchAreaIsSwitchedOffInAr) {
    // Set before Build, because the area has to find the mode when its scene loads.
    PlayerInfoManager::inst()->isAr = true;
    Build(1000, 600);
    EXPECT_FALSE(area->activeSelf());
}

}  // namespace
