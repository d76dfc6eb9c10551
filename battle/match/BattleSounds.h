#pragma once
// The clips the battle's content and code play (named by the robots', pools' and arenas' "clip" fields),
// registered with AudioClips when the battle's content loads.
namespace GamePlay::BattleSounds {

void Register();

}  // namespace GamePlay::BattleSounds
