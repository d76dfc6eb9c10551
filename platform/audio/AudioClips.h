#pragma once
// The game's sounds, synthesised in memory the first time any is asked for and kept for the rest of
// the process (they are immutable, so the audio thread reads them without locks). A clip is named
// the way content and code refer to it ("gun_shot", "motor_tank", "battle_music", ...).
#include <string>
#include <string_view>
#include <vector>

struct AudioClip {
    std::string name;
    int sampleRate = 0;          // Hz
    std::vector<float> samples;  // mono, -1..1
    bool loopable = false;       // its end runs into its start without a seam (motors, water, music)

    float length() const { return sampleRate > 0 ? static_cast<float>(samples.size()) / sampleRate : 0.0f; }
};

struct AudioClips {
    static constexpr int kSampleRate = 44100;

    // The clip of that name, or null. The first call synthesises every clip (thread-safe).
    static const AudioClip* Find(std::string_view name);
    // Every clip's name, in a fixed order.
    static std::vector<std::string> Names();
};
