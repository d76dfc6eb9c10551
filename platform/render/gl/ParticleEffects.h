#pragma once
// What a playing ParticleSystem looks like at a moment: a small, fixed set of billboards per effect kind
// (its EffectLook), computed from the time since it started and a seed, with no per-particle state kept
// between frames. The same effect at the same time gives the same particles.
#include "platform/math/Color.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

#include <cstdint>
#include <string_view>
#include <vector>

struct Particle {
    Vector3 position;  // world
    float size;        // world units across
    Color color;       // straight alpha
};

struct EffectInstance {
    std::string_view kind;  // a kind registered with EffectLooks
    Vector3 position;       // the emitter, world
    Quaternion rotation;    // the emitter's; particles leave along its frame's `direction`
    Vector3 area;           // half extents of the surface an effect covers; zero: a point
    Color color = Color::white();
    float time = 0;      // seconds since Play
    float duration = 1;  // seconds of one play
    bool loop = false;
    uint64_t seed = 0;
};

// True for the kinds whose look is drawn with additive blending.
bool IsAdditiveEffect(std::string_view kind);
// Whether the kind has a registered look; others are drawn as a generic puff.
bool IsKnownEffect(std::string_view kind);

// Appends the effect's live particles to `out`.
void EmitParticles(const EffectInstance& effect, std::vector<Particle>& out);
