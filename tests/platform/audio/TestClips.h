#pragma once
// The audio tests' own clips: a short blip, a shot, a long one-shot and a loop, registered before any
// test runs.
#include "platform/audio/AudioClips.h"

namespace test_clips {

inline synth::Buffer Tone(int rate, float seconds, float hz) {
    synth::Buffer b(rate, seconds);
    synth::AddPartial(b, 0, hz, 1, seconds / 5, seconds);
    b.Normalize(0.5f);
    b.FadeOut(seconds / 10);
    return b;
}

inline synth::Buffer Hum(int rate) {
    synth::Buffer b(rate, 1.0f);
    synth::AddBuzz(b, 60, 6, 1.0f);
    b.Normalize(0.5f);
    return b;
}

inline const bool kRegistered = [] {
    AudioClips::Register("test_blip", false, [](int rate) { return Tone(rate, 0.06f, 2000); });
    AudioClips::Register("test_shot", false, [](int rate) { return Tone(rate, 0.22f, 300); });
    AudioClips::Register("test_boom", false, [](int rate) { return Tone(rate, 1.9f, 80); });
    AudioClips::Register("test_hum", true, Hum);
    return true;
}();

}  // namespace test_clips
