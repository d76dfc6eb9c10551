#pragma once
// The recipes of the surface pictures the battlefields' materials name and of the robots' skins (by the
// words of a skin's name), registered with Pictures when the battle's content loads.
namespace GamePlay::BattlePictures {

void Register();

}  // namespace GamePlay::BattlePictures
