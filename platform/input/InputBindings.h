#pragma once
// The table from devices to the virtual axes and buttons (VirtualInput) the game reads: for each action,
// its kind and the keys, mouse inputs and gamepad inputs that drive it. The game registers its actions;
// InputSystem reads the table (again whenever it changes) and drives nothing else.
//
// Names are SDL's: keys as SDL_GetScancodeFromName knows them ("W", "Left", "Space", "Left Shift",
// "Escape"), gamepad buttons and axes as SDL_GameControllerGetButtonFromString / ...GetAxisFromString
// know them ("a", "b", "back"; "leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger").
// A name SDL does not know is left out, with one warning.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class MouseInput {
    LeftButton,   // held while the left button, pressed where no UI graphic is, stays down
    RightButton,  // held while the right button is down, wherever it was pressed
    MotionX,      // the pointer's movement this frame, pixels x InputSystem::kPointerAxisScale
    MotionY,      // the same, up the screen
};

struct InputAction {
    enum class Kind { Axis, Button };
    std::string name{};  // of the virtual axis or button
    Kind kind = Kind::Button;
    // A button: keys that hold it. An axis: keys that push it to +1 (against `negativeKeys`, -1).
    std::vector<std::string> keys{}, negativeKeys{};
    std::vector<MouseInput> mouse{};  // buttons for a button, motions for an axis
    // A button: gamepad buttons, and axes pulled past a threshold (triggers). An axis: stick axes (y up),
    // read with the stick's round dead zone from the gamepad that pushes the bound axes of that stick
    // furthest.
    std::vector<std::string> padButtons{}, padAxes{};
};

struct InputBindings {
    // Adds the action, or replaces the one of the same name.
    static void Register(InputAction action);
    static const std::vector<InputAction>& Actions();
    // Changes with every registration, so that readers know to read the table again.
    static uint64_t version();
};
