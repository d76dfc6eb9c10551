/*
 * Checks which keys and gamepad axes drive the game's named axes and buttons. Each step pushes a
 * made-up SDL event, runs one engine frame so that the input system takes it in, and then reads
 * the result through VirtualInput. SDL and the game's content are set up once for the suite, while
 * each test gets its own engine and input system.
 */
#include "app/Composition.h"
#include "battle/content/Content.h"
#include "platform/core/Runtime.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/VirtualInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The game's controls at the keyboard and the gamepad, as the README's table gives them.
struct GameControlsTest : ::testing::Test {
    static void SetUpTestSuite() {
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        ASSERT_TRUE(Game::Load(GamePlay::DefaultContentDirectory()));
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    Engine engine;
    std::unique_ptr<InputSystem> input;

    void SetUp() override {
        input = std::make_unique<InputSystem>(engine);
        engine.RunFrame();
    }
    // The input system was built on the engine and goes before it.
    void TearDown() override { input.reset(); }

    // Runs exactly one frame for each event. GetButtonDown and GetButtonUp tell of a change in the
    // current frame, so a test must ask right after this call.
    void Key(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        engine.RunFrame();
    }
    void PadAxis(SDL_GameControllerAxis axis, float value) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        // No controller is opened in these tests; the event alone carries the movement.
        e.caxis.which = 3;
        e.caxis.axis = static_cast<uint8_t>(axis);
        // Full deflection maps to 32767 or -32767, both of which fit the 16-bit field.
        e.caxis.value = static_cast<int16_t>(value * 32767);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        engine.RunFrame();
    }
};

}  // namespace

TEST_F(GameControlsTest, KeysDriveTheBattlesAxes) {
    const struct {
        SDL_Scancode key;
        const char* axis;
        float value;
    } cases[] = {{SDL_SCANCODE_D, "HorizontalPosition", 1},
                 {SDL_SCANCODE_LEFT, "HorizontalPosition", -1},
                 {SDL_SCANCODE_W, "VerticalPosition", 1},
                 {SDL_SCANCODE_DOWN, "VerticalPosition", -1},
                 {SDL_SCANCODE_E, "TurretX", 1},
                 {SDL_SCANCODE_Q, "TurretX", -1}};
    // The exact comparisons also show that an axis reaches its full value within one frame and
    // falls back to 0 within one, with no smoothing. Each key is released before the next, so
    // opposite keys never overlap.
    for (auto& c : cases) {
        SCOPED_TRACE(c.axis);
        Key(c.key, true);
        EXPECT_EQ(VirtualInput::GetAxis(c.axis), c.value);
        Key(c.key, false);
        EXPECT_EQ(VirtualInput::GetAxis(c.axis), 0.0f);
    }
}

TEST_F(GameControlsTest, KeysAndTriggersPressTheBattlesButtons) {
    const struct {
        SDL_Scancode key;
        const char* button;
    } cases[] = {{SDL_SCANCODE_SPACE, "Shoot"},   {SDL_SCANCODE_R, "Fire2"},
                 {SDL_SCANCODE_LSHIFT, "Jump"},   {SDL_SCANCODE_RSHIFT, "Jump"},
                 {SDL_SCANCODE_ESCAPE, "Cancel"}, {SDL_SCANCODE_AC_BACK, "Cancel"}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.button);
        Key(c.key, true);
        EXPECT_TRUE(VirtualInput::GetButtonDown(c.button));
        Key(c.key, false);
        EXPECT_TRUE(VirtualInput::GetButtonUp(c.button));
    }
    PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
    EXPECT_TRUE(VirtualInput::GetButtonDown("Shoot"));
    PadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1);
    EXPECT_TRUE(VirtualInput::GetButtonDown("Fire2"));
    // SDL's vertical stick axis grows downwards, so -1 is a push up and must read as +1. The
    // tolerance leaves room for scaling: 32767 / 32768 is about 0.99997.
    PadAxis(SDL_CONTROLLER_AXIS_LEFTY, -1);
    EXPECT_NEAR(VirtualInput::GetAxis("VerticalPosition"), 1.0f, 1e-3f);
}
