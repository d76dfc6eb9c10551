#pragma once
// Scene-wide look: fog, ambient light and the sky gradient. One per engine, reached through
// `RenderSettings::current()` (the static facade); the fields are set directly, e.g.
// `RenderSettings::current().fogColor = ...`.
#include "platform/math/Color.h"

class Engine;

class RenderSettings {
public:
    explicit RenderSettings(Engine&) {}

    static RenderSettings& current();

    // Linear fog by distance from the camera between the start and end distances.
    bool fog = true;
    Color fogColor = Color(0.72f, 0.80f, 0.88f, 1);
    float fogStartDistance = 60;
    float fogEndDistance = 260;
    Color ambientLight = Color(0.38f, 0.40f, 0.45f, 1);
    // The sky is a vertical gradient from the horizon colour up to the top colour.
    Color skyTop = Color(0.23f, 0.45f, 0.78f, 1);
    Color skyHorizon = Color(0.72f, 0.80f, 0.88f, 1);
};
