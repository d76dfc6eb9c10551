#pragma once
// The looks of the particle effect kinds the battle's content names, registered with EffectLooks when the
// battle's content loads.
namespace GamePlay::BattleEffects {

void Register();

}  // namespace GamePlay::BattleEffects
