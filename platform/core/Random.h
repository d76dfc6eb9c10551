#pragma once
// Seedable pseudo-random numbers of the main loop. The mapping from the generator's output is our own,
// so a seed gives the same numbers with every standard library.
#include <cstdint>

struct Random {
    static void InitState(uint64_t seed);
    // Integer in [min, max); min when max <= min.
    static int Range(int min, int max);
    // Float in [min, max], both ends included.
    static float Range(float min, float max);
    // Float in [0, 1].
    static float value();
};
