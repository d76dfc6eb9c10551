/*
 * Ties the surface and skin words to the functions that draw their pictures from a seed; several
 * words share a generator and differ at most in its arguments.
 */
#include "BattlePictures.h"

#include "platform/render/Pictures.h"

namespace GamePlay {

void BattlePictures::Register() {
    Pictures::RegisterSurface("planks", &Pictures::Planks);
    Pictures::RegisterSurface("bark", &Pictures::Bark);
    // The lambda fixes the remaining arguments, since a registered surface is given only a seed.
    // Bricks and paving differ in one of them, 8 against 4.
    Pictures::RegisterSurface("bricks",
                              [](uint64_t seed) { return Pictures::Courses(seed, 4, 8, 0.5f, 0.03f); });
    Pictures::RegisterSurface("paving",
                              [](uint64_t seed) { return Pictures::Courses(seed, 4, 4, 0.5f, 0.03f); });
    Pictures::RegisterSurface("facade",
                              [](uint64_t seed) { return Pictures::Courses(seed, 2, 4, 0.0f, 0.01f); });
    Pictures::RegisterSurface("windows", &Pictures::Windows);
    Pictures::RegisterSurface("grass", &Pictures::Turf);
    Pictures::RegisterSurface("dirt", &Pictures::Turf);
    Pictures::RegisterSurface("asphalt", [](uint64_t seed) { return Pictures::Mottled(seed, 64); });
    Pictures::RegisterSurface("concrete", [](uint64_t seed) { return Pictures::Mottled(seed, 16); });
    // A checked skin stays checked whatever else its name says.
    Pictures::RegisterSkin("check", &Pictures::Checker);
    // Keep further patterns below "check", whose precedence comes from being registered first.
    Pictures::RegisterSkin("stripe", &Pictures::Stripes);
    Pictures::RegisterSkin("tiger", &Pictures::Stripes);
    Pictures::RegisterSkin("camo", &Pictures::Camouflage);
}

}  // namespace GamePlay
