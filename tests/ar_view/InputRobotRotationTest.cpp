/*
 * Tests a touch dial that turns a finger's movement around the screen's bottom-right corner into a
 * signed angle, with a gamepad axis as the second source. The fixture loads a scene holding one
 * dial, then the tests feed pointer events or axis values and read RotateY after running frames. A
 * held finger takes precedence over the stick, and the whole dial is inactive in AR mode.
 */
#include "UiScene.h"

#include "ar_view/InputRobotRotation.h"
#include "platform/ui/VirtualInput.h"
#include "profile/PlayerInfoManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// The turret dial: an area in the bottom-right corner of a 1280 x 720 screen.
class InputRobotRotationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Screen::SetSize(1280, 720);
        ASSERT_TRUE(UiScene::Load(engine, "DialTest", [this] {
            GameObject* canvas = UiScene::Canvas();
            area = UiScene::Picture("RotateArea", canvas, {1, 0}, {0, 0}, {400, 400});
            dial = area->AddComponent<InputRobotRotation>();
        }));
        // A frame runs before the tests start, so the dial has had an update with the new layout.
        engine.RunFrame();
    }

    // The finger circles the bottom-right corner at `radius` from angle `from` to `to` (degrees,
    // counter-clockwise from the +x axis), one frame per step.
    void Circle(float radius, float from, float to, bool release = false) {
        const Vector2 corner{1280, 0};
        auto at = [&](float degrees) {
            const float r = degrees * std::numbers::pi_v<float> / 180;
            return corner + Vector2(std::cos(r), std::sin(r)) * radius;
        };
        EventSystem::PointerDown(1, at(from));
        engine.RunFrame();
        const int steps = 18;
        for (int i = 1; i <= steps; ++i) {
            // Going from 175 to 85 moves the finger 5 degrees per frame, so the total turn has to
            // come out right over many small moves.
            EventSystem::PointerMove(1, at(from + (to - from) * static_cast<float>(i) / steps));
            engine.RunFrame();
        }
        if (release) EventSystem::PointerUp(1, at(to));
    }

    Engine engine;
    GameObject* area = nullptr;
    InputRobotRotation* dial = nullptr;
};

TEST_F(InputRobotRotationTest, TheCornerIsTheBottomRightOfTheScreen) {
    EXPECT_EQ(dial->rightDownPoint, Vector2(1280, 0));
}

TEST_F(InputRobotRotationTest, RotateYIsTheSignedTurnOfTheFingerAboutTheCorner) {
    struct Case {
        float from, to, rotateY;
        const char* what;
    };
    // Clockwise is positive, so the expected value is from minus to: 175 - 85 = 90 and 95 - 185 =
    // -90.
    const Case cases[] = {
        {175, 85, 90, "a quarter turn clockwise"},
        {95, 185, -90, "a quarter turn counter-clockwise"},
        {160, 115, 45, "an eighth clockwise"},
        {170, 165, 5, "a small nudge clockwise"},
    };
    for (const Case& c : cases) {
        // Circle leaves the finger down by default, which lets the turn be read while the dial is
        // still held.
        Circle(200, c.from, c.to);
        EXPECT_NEAR(dial->RotateY, c.rotateY, 0.01f) << c.what;
        EXPECT_TRUE(dial->held());
        // The release point lies at 135 degrees, away from where the circling ended; letting go
        // must still give zero and not one last turn.
        EventSystem::PointerUp(1, Vector2(1280, 0) + Vector2(-1, 1));
        EXPECT_EQ(dial->RotateY, 0) << "released after " << c.what;
        EXPECT_FALSE(dial->held());
        engine.RunFrame();
    }
}

TEST_F(InputRobotRotationTest, TheGamepadStickTurnsWhileNoFingerHoldsTheDial) {
    VirtualInput::SetAxis(InputRobotRotation::kTurretAxis, 1);
    engine.RunFor(0.5);
    // The stick's turn builds up over time: half a second at full deflection gives half the rate,
    // with a tenth of that allowed for frame timing.
    EXPECT_NEAR(dial->RotateY, 0.5f * InputRobotRotation::kTurretXRate,
                0.05f * InputRobotRotation::kTurretXRate);
    VirtualInput::SetAxis(InputRobotRotation::kTurretAxis, -0.5f);
    const float before = dial->RotateY;
    engine.RunFor(0.5);
    EXPECT_LT(dial->RotateY, before) << "left on the stick turns back";
    VirtualInput::SetAxis(InputRobotRotation::kTurretAxis, 0.1f);  // inside the dead zone
    engine.RunFrame();
    // Inside the dead zone the built-up turn drops to zero at once; it neither stays nor winds
    // back gradually.
    EXPECT_EQ(dial->RotateY, 0);
    engine.RunFor(0.5);
    EXPECT_EQ(dial->RotateY, 0);
}

TEST_F(InputRobotRotationTest, AFingerOnTheDialOverridesTheStick) {
    VirtualInput::SetAxis(InputRobotRotation::kTurretAxis, 1);
    engine.RunFor(0.25);
    ASSERT_GT(dial->RotateY, 0);
    Circle(200, 170, 140);
    // 170 - 140 = 30. The axis is still at 1, so any leftover or continuing stick turn would show
    // up here.
    EXPECT_NEAR(dial->RotateY, 30, 0.01f);
}

TEST(InputRobotRotationAr, TheDialIsSwitchedOffInAr) {
    Engine engine;
    // The mode is set before the scene loads, so it is already in place when the dial wakes.
    PlayerInfoManager::inst()->isAr = true;
    InputRobotRotation* dial = nullptr;
    ASSERT_TRUE(UiScene::Load(engine, "DialArTest", [&] {
        GameObject* area = UiScene::Picture("RotateArea", UiScene::Canvas(), {1, 0}, {0, 0}, {400, 400});
        dial = area->AddComponent<InputRobotRotation>();
    }));
    engine.RunFrame();
    EXPECT_FALSE(dial->gameObject()->activeSelf());
}

}  // namespace
