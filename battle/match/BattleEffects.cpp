// The looks of the battle's particle effects, by the kinds the robots', pools' and arenas' content names:
// flashes, flames, sparks and fire are additive; dust, smoke, the shield and water are blended.
#include "BattleEffects.h"

#include "platform/render/EffectLooks.h"

namespace GamePlay {

void BattleEffects::Register() {
    // count, life, direction, spread, speedMin, speedMax, gravity, drag, sizeStart, sizeEnd, jitter,
    // additive, perArea, brightness
    EffectLooks::Register("muzzle_flash",
                          {8, 0, {0, 0, 1}, 0.25f, 3, 9, 0, 0.5f, 0.55f, 0.9f, 0.05f, true, 0, 0.9f});
    EffectLooks::Register("rocket_launch",
                          {16, 0, {0, 0, -1}, 0.5f, 2, 7, 0, 1.2f, 0.6f, 1.8f, 0.1f, true, 0, 0.6f});
    EffectLooks::Register("sparks",
                          {18, 0, {0, 1, 0}, 1.0f, 4, 9, -9.81f, 0.3f, 0.22f, 0.08f, 0.05f, true, 0, 1});
    // A blast cools from its colour towards a dark smoke.
    EffectLook explosion{28, 0, {0, 1, 0}, 2.0f, 2, 7, 0.6f, 1.5f, 1.4f, 4.0f, 0.4f, true, 0, 0.4f};
    explosion.cooling = Color(0.2f, 0.18f, 0.16f, 1);
    EffectLooks::Register("explosion", explosion);
    EffectLooks::Register("dust",
                          {10, 0.9f, {0, 1, 0}, 1.0f, 0.3f, 1.2f, 0, 0.8f, 0.8f, 2.2f, 0.8f, false, 0, 1});
    EffectLooks::Register("smoke",
                          {12, 1.6f, {0, 1, 0}, 0.3f, 0.8f, 1.8f, 0, 0.3f, 0.7f, 2.4f, 0.25f, false, 0, 1});
    EffectLooks::Register("acceleration",
                          {12, 0.35f, {0, 0, -1}, 0.2f, 4, 7, 0, 0, 0.5f, 0.15f, 0.1f, true, 0, 0.8f});
    EffectLooks::Register("fire",
                          {16, 0.8f, {0, 1, 0}, 0.25f, 1, 2.2f, 0, 0, 0.9f, 0.3f, 0.35f, true, 0, 0.55f});
    EffectLooks::Register("rocket_trail",
                          {12, 0.5f, {0, 0, -1}, 0.15f, 1, 3, 0, 0.5f, 0.3f, 0.9f, 0.05f, true, 0, 0.7f});
    EffectLooks::Register("immortal_shield",
                          {10, 2.0f, {0, 1, 0}, 2.0f, 0.1f, 0.3f, 0, 0, 1.6f, 1.9f, 2.2f, false, 0, 1});
    EffectLooks::Register("fountain",
                          {90, 1.4f, {0, 1, 0}, 0.22f, 5, 7.5f, -9.81f, 0, 0.6f, 1.3f, 0.3f, false, 0, 1});
    EffectLooks::Register("waterfall",
                          {48, 1.6f, {0, 0, 1}, 0.1f, 1, 2, -9.81f, 0, 0.6f, 1.2f, 0, false, 0.08f, 1});
    EffectLooks::Register("river",
                          {40, 4.0f, {0, 0, -1}, 0, 1.5f, 2.5f, 0, 0, 1.2f, 1.6f, 0, false, 0.02f, 1});
}

}  // namespace GamePlay
