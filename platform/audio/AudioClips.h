#pragma once
// The clips sources play, by name. The game registers a recipe per name (platform/audio knows no clip of
// its own); every recipe registered by then is synthesised the first time any clip is asked for, on a
// few threads, and the clips are kept for the rest of the process. They are immutable, so the audio
// thread reads them without locks; a recipe registered later is made at the next look-up.
#include "Synth.h"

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

    // Makes the clip `name` with `make` when first asked for; `loop` marks it loopable. False, and the
    // first recipe kept, when the name is registered already (the game registers at every content load).
    static bool Register(std::string name, bool loop, synth::Buffer (*make)(int rate));
    // The clip of that name, or null. Synthesises whatever was registered and not made yet (thread-safe).
    static const AudioClip* Find(std::string_view name);
    // Every registered clip's name, in the order of registration.
    static std::vector<std::string> Names();
};
