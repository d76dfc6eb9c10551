/*
 * Fills the shared sine table and finishes clips in place; MakeLoop changes length and peak, so
 * Normalize comes after it.
 */
#include "Synth.h"

#include <algorithm>

namespace synth {

const std::array<float, kSineTableSize + 1> kSineTable = [] {
    std::array<float, kSineTableSize + 1> t{};
    // Runs one entry past the cycle so Sine can read i + 1 at index 4095.
    for (int i = 0; i <= kSineTableSize; ++i)
        t[i] = std::sin(kTwoPi * static_cast<float>(i) / kSineTableSize);
    return t;
}();

void Buffer::Normalize(float peak) {
    float max = 0;
    for (float v : s) max = std::max(max, std::fabs(v));
    if (max <= 0) return;
    const float k = peak / max;
    for (float& v : s) v *= k;
}

void Buffer::FadeOut(float seconds) {
    const int n = std::min(size(), static_cast<int>(seconds * rate));
    for (int i = 0; i < n; ++i) s[size() - 1 - i] *= static_cast<float>(i) / n;
}

void Buffer::MakeLoop(float seconds) {
    const int n = std::min(size() / 2, static_cast<int>(seconds * rate));
    const int keep = size() - n;
    for (int i = 0; i < n; ++i) {
        const float w = static_cast<float>(i) / n;  // weight of the start
        // At i = 0 this gives s[keep], the sample that followed the new last one, so the wrap
        // continues smoothly.
        s[i] = s[i] * std::sqrt(w) + s[keep + i] * std::sqrt(1 - w);
    }
    s.resize(keep);
}

}  // namespace synth
