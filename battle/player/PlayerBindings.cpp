/*
 * Ties the input names the battle reads to keys, mouse and gamepad. PlayerController looks up
 * "HorizontalPosition", "VerticalPosition", "Shoot", "Fire2" and "Jump" by these exact strings, so
 * a rename must be made in both places.
 */
#include "PlayerBindings.h"

#include "platform/input/InputBindings.h"

namespace GamePlay {

void PlayerBindings::Register() {
    using Kind = InputAction::Kind;
    // An axis takes keys for its positive side and negativeKeys for the other: D or Right against
    // A or Left.
    InputBindings::Register({.name = "HorizontalPosition",
                             .kind = Kind::Axis,
                             .keys = {"D", "Right"},
                             .negativeKeys = {"A", "Left"},
                             .padAxes = {"leftx"}});
    InputBindings::Register({.name = "VerticalPosition",
                             .kind = Kind::Axis,
                             .keys = {"W", "Up"},
                             .negativeKeys = {"S", "Down"},
                             .padAxes = {"lefty"}});
    InputBindings::Register(
        {.name = "TurretX", .kind = Kind::Axis, .keys = {"E"}, .negativeKeys = {"Q"}, .padAxes = {"rightx"}});
    InputBindings::Register({.name = "Mouse X", .kind = Kind::Axis, .mouse = {MouseInput::MotionX}});
    InputBindings::Register({.name = "Mouse Y", .kind = Kind::Axis, .mouse = {MouseInput::MotionY}});
    // A left press on the battlefield shoots; one on the HUD is the HUD's.
    InputBindings::Register(
        {.name = "Shoot", .keys = {"Space"}, .mouse = {MouseInput::LeftButton}, .padAxes = {"righttrigger"}});
    // No kind is given here, so InputAction's default applies, as for "Shoot", "Jump" and
    // "Cancel". PlayerController acts on the press of "Fire2", but on "Shoot" for as long as it is
    // held.
    InputBindings::Register(
        {.name = "Fire2", .keys = {"R"}, .mouse = {MouseInput::RightButton}, .padAxes = {"lefttrigger"}});
    InputBindings::Register({.name = "Jump", .keys = {"Left Shift", "Right Shift"}, .padButtons = {"a"}});
    InputBindings::Register({.name = "Cancel", .keys = {"Escape", "AC Back"}, .padButtons = {"b", "back"}});
}

}  // namespace GamePlay
