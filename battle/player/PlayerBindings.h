#pragma once
// The desktop's controls of the battle: which keys, mouse inputs and gamepad inputs drive the virtual axes
// and buttons the player's controller, the turret dial and the way back read, registered with
// InputBindings when the battle's content loads.
namespace GamePlay::PlayerBindings {

void Register();

}  // namespace GamePlay::PlayerBindings
