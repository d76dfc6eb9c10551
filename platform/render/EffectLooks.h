#pragma once
// What each kind of particle effect looks like, by the name a ParticleSystem's `effect` gives. The game
// registers its kinds; the renderer draws a kind nobody registered as a generic puff (with one warning).
#include "platform/math/Color.h"
#include "platform/math/Vector.h"

#include <optional>
#include <string>
#include <string_view>

// Sizes are world units; speeds world units per second.
struct EffectLook {
    int count = 8;               // particles of a point emitter
    float life = 1;              // seconds one particle lives in a looping effect; 0: a burst over the play
    Vector3 direction{0, 1, 0};  // in the emitter's frame
    float spread = 1;            // 0: along `direction`, 1: a hemisphere about it, 2: any direction
    float speedMin = 0.5f, speedMax = 1.5f;
    float gravity = 0;  // world units / s^2 along world Y
    float drag = 0.5f;  // fraction of the speed lost per second
    float sizeStart = 0.5f, sizeEnd = 1;
    float jitter = 0.2f;  // radius of the start positions about the emitter
    bool additive = false;
    float perArea = 0;     // for emitters over a surface: particles per square world unit (capped)
    float brightness = 1;  // of an additive particle; dense bursts are dimmer so that they keep their colour
    std::optional<Color> cooling{};  // the colour a particle turns to over its life (its alpha is kept)
};

struct EffectLooks {
    // Sets the look of `kind` (a later registration of the same kind replaces it).
    static void Register(std::string kind, const EffectLook& look);
    // The look of `kind`, or null.
    static const EffectLook* Find(std::string_view kind);
};
