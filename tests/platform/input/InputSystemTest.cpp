/*
 * Drives InputSystem with synthetic SDL events and reads the results back through VirtualInput,
 * the touch list and the UI. Helpers such as Key, MouseMove and Finger only queue an event;
 * nothing changes until Frame() runs the engine, so events pushed between two frames are handled
 * together. The binding table set up for the suite maps keys, mouse and gamepad to named axes and
 * buttons. Later tests mix several devices, since the hard rules concern who wins when they
 * disagree, when the UI takes the input and when everything is let go.
 */
#include "platform/input/InputSystem.h"

#include "platform/core/Log.h"

#include "platform/core/Runtime.h"
#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/VirtualInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Events go through SDL's real queue (SDL_PushEvent needs only the events subsystem, no window) and are
// handled when a frame runs, as in the game.
struct InputTest : ::testing::Test {
    // The tests' own table: moving, turning, two fire buttons, a boost, a way back and the pointer.
    static void SetUpTestSuite() {
        // Runs once for the suite. ASSERT leaves only this function on failure, so the bindings
        // are then not registered.
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        using Kind = InputAction::Kind;
        // An axis has two key lists: `keys` push it to +1 and `negativeKeys` to -1. Keys are given
        // by SDL's key names, not by scancodes.
        InputBindings::Register({.name = "MoveX",
                                 .kind = Kind::Axis,
                                 .keys = {"D", "Right"},
                                 .negativeKeys = {"A", "Left"},
                                 .padAxes = {"leftx"}});
        InputBindings::Register({.name = "MoveY",
                                 .kind = Kind::Axis,
                                 .keys = {"W", "Up"},
                                 .negativeKeys = {"S", "Down"},
                                 .padAxes = {"lefty"}});
        InputBindings::Register({.name = "Turn",
                                 .kind = Kind::Axis,
                                 .keys = {"E"},
                                 .negativeKeys = {"Q"},
                                 .padAxes = {"rightx"}});
        InputBindings::Register({.name = "PointerX", .kind = Kind::Axis, .mouse = {MouseInput::MotionX}});
        InputBindings::Register({.name = "PointerY", .kind = Kind::Axis, .mouse = {MouseInput::MotionY}});
        // No kind is given from here on, and these entries act as buttons. An analogue trigger is
        // listed under padAxes although it presses a button.
        InputBindings::Register({.name = "Fire",
                                 .keys = {"Space"},
                                 .mouse = {MouseInput::LeftButton},
                                 .padAxes = {"righttrigger"}});
        InputBindings::Register({.name = "AltFire",
                                 .keys = {"R"},
                                 .mouse = {MouseInput::RightButton},
                                 .padAxes = {"lefttrigger"}});
        InputBindings::Register(
            {.name = "Boost", .keys = {"Left Shift", "Right Shift"}, .padButtons = {"a"}});
        InputBindings::Register({.name = "Back", .keys = {"Escape", "AC Back"}, .padButtons = {"b", "back"}});
    }
    static void TearDownTestSuite() { SDL_Quit(); }

    Engine engine;
    // Held by pointer so that a test can destroy the system early. It is built on `engine` and
    // must go before it, which both TearDown and the order of the members ensure.
    std::unique_ptr<InputSystem> input;

    void SetUp() override {
        input = std::make_unique<InputSystem>(engine);
        engine.RunFrame();  // drains whatever SDL announced at start-up (pads plugged in)
    }
    void TearDown() override { input.reset(); }

    // SDL_PushEvent returns 1 when the event was queued, 0 when it was filtered out and a negative
    // value on error. It copies the event, so passing a local is fine.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void Frame() { engine.RunFrame(); }

    // Fills in the scancode only and leaves the key symbol zero, so the bindings must be matched
    // by the physical key.
    static void Key(SDL_Scancode code, bool down, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = code;
        Push(e);
    }
    // SDL's window coordinates: top-left origin, y down.
    static void MouseButton(uint8_t button, int x, int y, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        Push(e);
    }
    // Position and relative motion are independent fields in SDL, so the caller supplies both; the
    // system does not get one from the other here.
    static void MouseMove(int x, int y, int dx, int dy) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        Push(e);
    }
    // Finger coordinates are fractions of the window from 0 to 1, with y growing downwards, unlike
    // the pixels used for the mouse.
    static void Finger(uint32_t type, SDL_FingerID finger, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        Push(e);
    }
    // `value` runs from -1 to 1 for sticks and from 0 to 1 for triggers. Scaling by 32767 keeps -1
    // and 1 symmetric within the signed 16-bit field. The default pad id makes successive events
    // come from the same device.
    static void PadAxis(SDL_GameControllerAxis axis, float value, SDL_JoystickID pad = 7) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = pad;
        e.caxis.axis = static_cast<uint8_t>(axis);
        e.caxis.value = static_cast<int16_t>(value * 32767);
        Push(e);
    }
    static void PadButton(SDL_GameControllerButton button, bool down, SDL_JoystickID pad = 7) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.which = pad;
        e.cbutton.button = static_cast<uint8_t>(button);
        Push(e);
    }

    // Read from the static VirtualInput, as game code would, and not from `input`.
    static float Axis(const char* name) { return VirtualInput::GetAxis(name); }
    Touch TouchAt(int index) { return input->GetTouch(index); }
};

// A canvas with one image in its bottom-left 200 x 200 canvas units (pixels at 1280 x 720).
Image* MakePanel(Canvas*& canvasOut) {
    GameObject* root = GameObject::Create("Canvas");
    root->AddComponent<RectTransform>();
    canvasOut = root->AddComponent<Canvas>();
    GameObject* go = GameObject::Create("Panel", &root->transform());
    go->AddComponent<RectTransform>()->SetAnchor({0, 0}, {0, 0}, {200, 200});
    return go->AddComponent<Image>();
}

}  // namespace

TEST_F(InputTest, KeysDriveTheMovementAxesAndOppositeKeysCancel) {
    Key(SDL_SCANCODE_D, true);
    Frame();
    EXPECT_EQ(Axis("MoveX"), 1.0f);
    // Both directions are now held, and +1 and -1 add up to 0.
    Key(SDL_SCANCODE_A, true);
    Frame();
    EXPECT_EQ(Axis("MoveX"), 0.0f);
    // Releasing one key uncovers the other, which has been held all along, so the axis goes
    // straight to -1.
    Key(SDL_SCANCODE_D, false);
    Frame();
    EXPECT_EQ(Axis("MoveX"), -1.0f);
    Key(SDL_SCANCODE_A, false);
    Key(SDL_SCANCODE_UP, true);
    Frame();
    EXPECT_EQ(Axis("MoveX"), 0.0f);
    EXPECT_EQ(Axis("MoveY"), 1.0f);
    // Release and opposite press fall in the same frame, so only the final state counts: MoveY
    // goes from 1 to -1.
    Key(SDL_SCANCODE_UP, false);
    Key(SDL_SCANCODE_S, true);
    Key(SDL_SCANCODE_LEFT, true);
    Frame();
    EXPECT_EQ(Axis("MoveY"), -1.0f);
    EXPECT_EQ(Axis("MoveX"), -1.0f);
    // Q and E turn the turret.
    Key(SDL_SCANCODE_E, true);
    Frame();
    EXPECT_EQ(Axis("Turn"), 1.0f);
    Key(SDL_SCANCODE_E, false);
    Key(SDL_SCANCODE_Q, true);
    Frame();
    EXPECT_EQ(Axis("Turn"), -1.0f);
    Key(SDL_SCANCODE_Q, false);
    Frame();
    EXPECT_EQ(Axis("Turn"), 0.0f);
}

TEST_F(InputTest, KeysPressAndReleaseTheVirtualButtons) {
    const struct {
        SDL_Scancode key;
        const char* button;
    } cases[] = {{SDL_SCANCODE_SPACE, "Fire"},
                 {SDL_SCANCODE_R, "AltFire"},
                 {SDL_SCANCODE_LSHIFT, "Boost"},
                 {SDL_SCANCODE_RSHIFT, "Boost"},
                 {SDL_SCANCODE_ESCAPE, "Back"}};
    // Each round ends with the key released, so the two Shift keys can be tested separately
    // although they share "Boost".
    for (auto& c : cases) {
        SCOPED_TRACE(c.button);
        Key(c.key, true);
        Frame();
        EXPECT_TRUE(VirtualInput::GetButtonDown(c.button));  // seen in the frame of the press
        Key(c.key, true, true);                              // auto-repeat changes nothing
        Frame();
        EXPECT_TRUE(VirtualInput::GetButton(c.button));
        EXPECT_FALSE(VirtualInput::GetButtonDown(c.button));
        Key(c.key, false);
        Frame();
        EXPECT_TRUE(VirtualInput::GetButtonUp(c.button));
        EXPECT_FALSE(VirtualInput::GetButton(c.button));
    }
    // Space and the right trigger both hold "Fire": letting go of one keeps it held.
    Key(SDL_SCANCODE_SPACE, true);
    // Pushed in the same frame as the key, so both sources hold the button before one lets go.
    PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
    Frame();
    Key(SDL_SCANCODE_SPACE, false);
    Frame();
    EXPECT_TRUE(VirtualInput::GetButton("Fire"));
}

TEST_F(InputTest, TheMouseIsTouchZeroWithItsPhasesInBottomLeftPixels) {
    MouseMove(100, 50, 0, 0);
    Frame();
    EXPECT_EQ(input->touchCount(), 0) << "a mouse with no button held is no touch";
    // The window is 720 pixels high, so SDL's y of 50 from the top becomes 720 - 50 = 670 from the
    // bottom.
    EXPECT_EQ(input->mousePosition(), Vector2(100, 670));

    MouseButton(SDL_BUTTON_LEFT, 100, 50, true);
    Frame();
    ASSERT_EQ(input->touchCount(), 1);
    EXPECT_EQ(TouchAt(0).fingerId, 0);
    EXPECT_EQ(TouchAt(0).position, Vector2(100, 670));
    EXPECT_EQ(TouchAt(0).phase, TouchPhase::Began);
    // A frame without events turns Began into Stationary.
    Frame();
    EXPECT_EQ(TouchAt(0).phase, TouchPhase::Stationary);
    MouseMove(300, 700, 200, 650);
    Frame();
    EXPECT_EQ(TouchAt(0).phase, TouchPhase::Moved);
    EXPECT_EQ(TouchAt(0).position, Vector2(300, 20));
    MouseButton(SDL_BUTTON_LEFT, 300, 700, false);
    Frame();
    // A released touch stays in the list for one frame as Ended, so readers can react to it, and
    // is dropped in the next.
    ASSERT_EQ(input->touchCount(), 1);
    EXPECT_EQ(TouchAt(0).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(input->touchCount(), 0);

    // A click within one frame is seen as Began, then Ended in the next frame.
    MouseButton(SDL_BUTTON_LEFT, 10, 10, true);
    MouseButton(SDL_BUTTON_LEFT, 10, 10, false);
    Frame();
    ASSERT_EQ(input->touchCount(), 1);
    EXPECT_EQ(TouchAt(0).phase, TouchPhase::Began);
    Frame();
    EXPECT_EQ(TouchAt(0).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(input->touchCount(), 0);
}

TEST_F(InputTest, FingersAreTouchesOfTheirOwnOldestFirst) {
    // Finger positions are multiplied by the screen size, so a size that differs from the default
    // shows that the current one is used.
    Screen::SetSize(1000, 500);
    Finger(SDL_FINGERDOWN, 70, 0.25f, 0.2f);
    Frame();
    Finger(SDL_FINGERDOWN, 90, 0.5f, 0.5f);
    Finger(SDL_FINGERMOTION, 70, 0.3f, 0.2f);
    Frame();
    ASSERT_EQ(input->touchCount(), 2);
    // Ids for fingers start at 1, as 0 belongs to the mouse; SDL's own 70 and 90 are not passed
    // on.
    EXPECT_EQ(TouchAt(0).fingerId, 1);
    EXPECT_EQ(TouchAt(0).phase, TouchPhase::Moved);
    // x is 0.3 * 1000 = 300, and y is flipped: (1 - 0.2) * 500 = 400.
    EXPECT_EQ(TouchAt(0).position, Vector2(300, 400));
    EXPECT_EQ(TouchAt(1).fingerId, 2);
    EXPECT_EQ(TouchAt(1).phase, TouchPhase::Began);
    EXPECT_EQ(TouchAt(1).position, Vector2(500, 250));

    Finger(SDL_FINGERUP, 70, 0.3f, 0.2f);
    Frame();
    EXPECT_EQ(TouchAt(0).phase, TouchPhase::Ended);
    EXPECT_EQ(TouchAt(1).phase, TouchPhase::Stationary);
    Frame();
    // The list closes up, so index 0 is now the second finger. The id stays with the finger; the
    // index does not.
    ASSERT_EQ(input->touchCount(), 1);
    EXPECT_EQ(TouchAt(0).fingerId, 2);
    Finger(SDL_FINGERDOWN, 71, 0.9f, 0.9f);  // a new finger takes the lowest free id
    Frame();
    // The new finger is last in the list although its id is the lowest, because the order follows
    // age and not id.
    EXPECT_EQ(TouchAt(1).fingerId, 1);
}

// A left press on a UI graphic belongs to the UI; one on the battlefield also shoots. Both are touch 0
// and reach the EventSystem.
TEST_F(InputTest, TheLeftButtonShootsOnlyOnTheField) {
    Canvas* canvas = nullptr;
    Image* panel = MakePanel(canvas);
    Button* button = panel->gameObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add(Delegate<void()>(&clicks, [&] { ++clicks; }));

    MouseButton(SDL_BUTTON_LEFT, 100, 620, true);  // (100, 100) from the bottom: on the panel
    Frame();
    // The press began on the panel, so the UI keeps it, yet the touch below still exists.
    EXPECT_FALSE(VirtualInput::GetButton("Fire"));
    EXPECT_TRUE(input->IsPointerOverControl(0));
    EXPECT_EQ(input->touchCount(), 1);
    MouseButton(SDL_BUTTON_LEFT, 100, 620, false);
    Frame();
    EXPECT_EQ(clicks, 1);

    // (700, 420) from the bottom, well outside the panel, so this press belongs to the field.
    MouseButton(SDL_BUTTON_LEFT, 700, 300, true);
    Frame();
    EXPECT_TRUE(VirtualInput::GetButtonDown("Fire"));
    EXPECT_FALSE(input->IsPointerOverControl(0));
    // Where the press began decides, not where the pointer is now.
    MouseMove(100, 620, -600, 320);  // sliding onto the UI keeps shooting until the release
    Frame();
    EXPECT_TRUE(VirtualInput::GetButton("Fire"));
    MouseButton(SDL_BUTTON_LEFT, 100, 620, false);
    Frame();
    EXPECT_TRUE(VirtualInput::GetButtonUp("Fire"));
    // Released over the button but not pressed there, so it is not a click.
    EXPECT_EQ(clicks, 1);

    // The right button fires rockets wherever it is pressed; a disabled canvas takes no pointer.
    MouseButton(SDL_BUTTON_RIGHT, 100, 620, true);
    Frame();
    EXPECT_TRUE(VirtualInput::GetButtonDown("AltFire"));
    MouseButton(SDL_BUTTON_RIGHT, 100, 620, false);
    // The press on the next line hits the same pixel as the very first one, but now goes to the
    // field.
    canvas->SetEnabled(false);
    MouseButton(SDL_BUTTON_LEFT, 100, 620, true);
    Frame();
    EXPECT_TRUE(VirtualInput::GetButton("Fire"));
}

TEST_F(InputTest, TheGamepadSticksHaveADeadZoneAndRescaleBeyondIt) {
    // The dead zone is 0.2 and the rest is stretched to the full range: 0.6 gives (0.6 - 0.2) / (1
    // - 0.2) = 0.5, and 1 stays 1. The sign is kept.
    const struct { float raw, axis; } cases[] = {{0.1f, 0}, {0.2f, 0}, {0.6f, 0.5f}, {1, 1}, {-0.6f, -0.5f}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.raw);
        PadAxis(SDL_CONTROLLER_AXIS_LEFTX, c.raw);
        PadAxis(SDL_CONTROLLER_AXIS_RIGHTX, c.raw);
        Frame();
        // Needs a tolerance because the helper truncates the value to a 16-bit integer.
        EXPECT_NEAR(Axis("MoveX"), c.axis, 1e-3f);
        EXPECT_NEAR(Axis("Turn"), c.axis, 1e-3f);
    }
    PadAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    PadAxis(SDL_CONTROLLER_AXIS_LEFTY, -1);  // SDL's y is down: pushed forward
    Frame();
    EXPECT_EQ(Axis("MoveX"), 0.0f);
    EXPECT_NEAR(Axis("MoveY"), 1.0f, 1e-3f);
    // The dead zone is round: a diagonal nudge inside it reads nothing on either axis.
    PadAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.13f);
    // Together the two have a length of about 0.18, below the limit of 0.2.
    PadAxis(SDL_CONTROLLER_AXIS_LEFTY, 0.13f);
    Frame();
    EXPECT_EQ(Axis("MoveX"), 0.0f);
    EXPECT_EQ(Axis("MoveY"), 0.0f);
}

TEST_F(InputTest, TheGamepadTriggersAndFaceButtonsPressTheButtons) {
    PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.6f);
    PadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.9f);
    PadButton(SDL_CONTROLLER_BUTTON_A, true);
    PadButton(SDL_CONTROLLER_BUTTON_B, true);
    Frame();
    EXPECT_TRUE(VirtualInput::GetButtonDown("Fire"));
    EXPECT_TRUE(VirtualInput::GetButtonDown("AltFire"));
    EXPECT_TRUE(VirtualInput::GetButtonDown("Boost"));
    EXPECT_TRUE(VirtualInput::GetButtonDown("Back"));
    // 0.6 pressed it, 0.4 keeps it and 0.1 below releases it, so the release point lies between
    // 0.1 and 0.4 and small wobbles near the press point do not fire twice.
    PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.4f);  // eased off a little: still held
    Frame();
    EXPECT_TRUE(VirtualInput::GetButton("Fire"));
    PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.1f);
    PadButton(SDL_CONTROLLER_BUTTON_A, false);
    Frame();
    EXPECT_TRUE(VirtualInput::GetButtonUp("Fire"));
    EXPECT_TRUE(VirtualInput::GetButtonUp("Boost"));
    // No event came for the left trigger since it was pulled, so its last value still holds the
    // button.
    EXPECT_TRUE(VirtualInput::GetButton("AltFire"));
}

// The device that moved last drives an axis, and a device at rest leaves alone what the on-screen
// joystick wrote.
TEST_F(InputTest, KeyboardGamepadAndOnScreenControlsDoNotFight) {
    PadAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.6f);
    Frame();
    EXPECT_NEAR(Axis("MoveX"), 0.5f, 1e-3f);
    // The key changed last, so it takes the axis although the stick is still at 0.6.
    Key(SDL_SCANCODE_A, true);
    Frame();
    EXPECT_EQ(Axis("MoveX"), -1.0f);
    // Without any event the stick's unchanged value must not count as a movement.
    Frame();
    EXPECT_EQ(Axis("MoveX"), -1.0f) << "the stick held still does not take it back";
    Key(SDL_SCANCODE_A, false);
    Frame();
    EXPECT_NEAR(Axis("MoveX"), 0.5f, 1e-3f) << "the key let go: the stick still pushed";
    // Puts the stick at rest; otherwise it would go on driving the axis written below.
    PadAxis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    Frame();
    EXPECT_EQ(Axis("MoveX"), 0.0f);

    VirtualInput::SetAxis("MoveX", 0.7f);  // the on-screen joystick, during the frame
    // Two frames, since a device at rest that wrote its 0 every frame would wipe out the 0.7.
    Frame();
    Frame();
    EXPECT_EQ(Axis("MoveX"), 0.7f);
}

TEST_F(InputTest, TheMouseMovementIsThePointerAxis) {
    // Both motions fall in one frame and are added: x is 5 + 2 = 7 and y is -4, flipped to 4. The
    // axis is a tenth of the pixels, so 0.7 and 0.4.
    MouseMove(10, 10, 5, -4);
    MouseMove(12, 10, 2, 0);
    Frame();
    EXPECT_NEAR(Axis("PointerX"), 0.7f, 1e-5f);
    EXPECT_NEAR(Axis("PointerY"), 0.4f, 1e-5f);  // up the screen
    EXPECT_EQ(input->pointerDelta(), Vector2(7, 4));
    // Motion is not held: a frame without any reads 0.
    Frame();
    EXPECT_EQ(Axis("PointerX"), 0.0f);
    EXPECT_EQ(Axis("PointerY"), 0.0f);
}

TEST_F(InputTest, TypingGoesToTheFocusedFieldAndNotToTheGame) {
    Canvas* canvas = nullptr;
    Image* box = MakePanel(canvas);
    InputField* field = box->gameObject()->AddComponent<InputField>();
    // Press and release arrive together, and by the end of that one frame the field has the focus.
    MouseButton(SDL_BUTTON_LEFT, 50, 650, true);
    MouseButton(SDL_BUTTON_LEFT, 50, 650, false);
    Frame();
    ASSERT_TRUE(field->isFocused());

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // Three Cyrillic letters take six bytes in UTF-8 plus the terminator, which fits SDL's fixed
    // text array.
    std::strcpy(text.text.text, "Жук");
    // A key press and its text are separate events. The field takes the text, and the press must
    // not reach MoveY.
    Key(SDL_SCANCODE_W, true);
    Push(text);
    Frame();
    EXPECT_EQ(field->text(), "Жук");
    EXPECT_EQ(Axis("MoveY"), 0.0f);
    Key(SDL_SCANCODE_BACKSPACE, true);
    // Here a repeat does count, unlike for buttons: the two events delete two letters. Whole
    // characters go, not bytes, or a broken half-letter would be left.
    Key(SDL_SCANCODE_BACKSPACE, true, true);
    Frame();
    EXPECT_EQ(field->text(), "Ж");
    // Return ends the edit and gives up the focus.
    Key(SDL_SCANCODE_RETURN, true);
    Frame();
    EXPECT_FALSE(field->isFocused());

    // W has been down since the edit, so it is released first to make the next press a fresh one.
    Key(SDL_SCANCODE_W, false);
    Key(SDL_SCANCODE_W, true);
    Frame();
    EXPECT_EQ(Axis("MoveY"), 1.0f) << "after the edit the keys drive again";
}

TEST_F(InputTest, LosingTheFocusLetsGoOfEverything) {
    Key(SDL_SCANCODE_D, true);
    Key(SDL_SCANCODE_SPACE, true);
    MouseButton(SDL_BUTTON_LEFT, 600, 300, true);
    Frame();
    // A second frame lets the press settle, so what follows is the loss of a held button and not
    // of one just pressed.
    Frame();
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // No release events follow; the system has to let go of the keys, the button and the touch by
    // itself.
    Push(lost);
    Frame();
    EXPECT_EQ(Axis("MoveX"), 0.0f);
    EXPECT_TRUE(VirtualInput::GetButtonUp("Fire"));
    ASSERT_EQ(input->touchCount(), 1);
    // Canceled and not Ended, so that a lost focus is not taken for a deliberate release.
    EXPECT_EQ(TouchAt(0).phase, TouchPhase::Canceled);
}

TEST_F(InputTest, EveryEventReachesTheListenersAndTheSystemIsTheTouchSource) {
    // Creating the system in SetUp already made it the current source.
    EXPECT_EQ(ITouchSource::Current(), input.get());
    int seen = 0;
    input->onSdlEvent.Add(Delegate<void(const SDL_Event&)>(&seen, [&](const SDL_Event&) { ++seen; }));
    Key(SDL_SCANCODE_F11, true);
    MouseMove(1, 1, 1, 1);
    Frame();
    // Exactly the two events above. SetUp's frame has already drained SDL's start-up events, which
    // would otherwise be counted as well.
    EXPECT_EQ(seen, 2);

    Vector3 origin, direction;
    EXPECT_FALSE(input->ScreenPointToRay({640, 360}, origin, direction)) << "no camera";
    GameObject* eye = GameObject::Create("Main Camera");
    eye->SetTag("MainCamera");
    eye->AddComponent<Camera>();
    // (640, 360) is the middle of a 1280 x 720 screen, so the ray follows the unrotated camera's
    // forward direction, +z.
    ASSERT_TRUE(input->ScreenPointToRay({640, 360}, origin, direction));
    EXPECT_NEAR(direction.z, 1.0f, 1e-4f);

    // Destroying the system also withdraws it as the source, so nobody is left with a dangling
    // pointer. TearDown's reset then finds an empty pointer and does nothing.
    input.reset();
    EXPECT_EQ(ITouchSource::Current(), nullptr);
}

// A table changed while the game runs is read again; a name SDL does not know is left out with one warning.
TEST_F(InputTest, ANewTableIsReadAgainAndUnknownNamesWarnOnce) {
    LogCapture log;
    // One good and one unknown name in the same entry: the good key has to work all the same.
    InputBindings::Register({.name = "Extra", .keys = {"X", "No Such Key For The Input Test"}});
    Key(SDL_SCANCODE_X, true);
    Frame();
    EXPECT_TRUE(VirtualInput::GetButtonDown("Extra"));
    // Another frame, to show that the warning does not come back each time the input is read.
    Frame();
    EXPECT_EQ(log.CountContaining("No Such Key For The Input Test"), 1);
    Key(SDL_SCANCODE_X, false);
    Frame();
    EXPECT_TRUE(VirtualInput::GetButtonUp("Extra"));
}
