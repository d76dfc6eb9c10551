/*
 * Draws integers and floats from the engine's generator, so all callers share one sequence.
 */
#include "Random.h"

#include "Engine.h"

void Random::InitState(uint64_t seed) { Engine::current().random().seed(seed); }

int Random::Range(int min, int max) {
    if (max <= min) return min;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    uint64_t r = Engine::current().random()() >> 32;  // 32 random bits
    // Scales 32 bits to the span: for Range(2, 5), r = 2^31 gives 3 * 2^31 >> 32 = 1, hence 3.
    return static_cast<int>(min + static_cast<int64_t>((r * span) >> 32));
}

float Random::Range(float min, float max) { return min + (max - min) * value(); }

float Random::value() {
    // 24 random bits over 2^24 - 1 steps reach both 0 and 1.
    uint64_t r = Engine::current().random()() >> 40;
    return static_cast<float>(static_cast<double>(r) / 16777215.0);
}
