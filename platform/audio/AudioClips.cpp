#include "AudioClips.h"

#include "ClipRecipes.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// The recipes are independent, so they run on a few threads.
std::vector<AudioClip> Synthesise() {
    std::vector<synth::Recipe> recipes;
    synth::AddMusicRecipes(recipes);  // the longest first, so that the threads finish together
    synth::AddEffectRecipes(recipes);
    std::vector<AudioClip> clips(recipes.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < recipes.size(); i = next++) {
            synth::Buffer b = recipes[i].make(AudioClips::kSampleRate);
            clips[i] = {recipes[i].name, b.rate, std::move(b.s), recipes[i].loop};
        }
    };
    const unsigned helpers = std::min(3u, std::max(1u, std::thread::hardware_concurrency()) - 1);
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < helpers; ++k) threads.emplace_back(work);
    work();
    for (auto& t : threads) t.join();
    return clips;
}

// Made once, on first use, and never changed: the audio thread reads the samples without a lock.
const std::vector<AudioClip>& Library() {
    static const std::vector<AudioClip> clips = Synthesise();
    return clips;
}

}  // namespace

const AudioClip* AudioClips::Find(std::string_view name) {
    for (const AudioClip& c : Library())
        if (c.name == name) return &c;
    return nullptr;
}

std::vector<std::string> AudioClips::Names() {
    std::vector<std::string> names;
    for (const AudioClip& c : Library()) names.push_back(c.name);
    return names;
}
