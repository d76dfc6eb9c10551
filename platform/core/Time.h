#pragma once
// The clock of the main loop, in seconds. Inside a fixed step, time and deltaTime are those of the
// fixed step, as physics code expects.
#include <cstdint>

struct Time {
    static float time();
    static double timeAsDouble();
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float fixedTime();
    static int frameCount();
    // Wall-clock seconds since the runtime started, in headless runs too.
    static float realtimeSinceStartup();
    static bool inFixedTimeStep();
};
