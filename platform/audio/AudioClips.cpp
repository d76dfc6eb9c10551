/*
 * Holds the process-wide recipes and the clips made from them, all guarded by one lock. Register
 * only appends a recipe; Find first synthesises every recipe that has no clip yet, then searches
 * by name. Clips are not removed and the deque grows only at its end, so a returned pointer stays
 * valid. The first Find can therefore be slow, and other callers wait for it.
 */
#include "AudioClips.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

namespace {

struct Recipe {
    std::string name;
    bool loop;
    synth::Buffer (*make)(int rate);
    const AudioClip* clip = nullptr;  // null until made
};

struct Library {
    std::mutex lock;
    std::vector<Recipe> recipes;
    std::deque<AudioClip> clips;  // a deque, so that clips already handed out never move
};

Library& TheLibrary() {
    // Created on first use, so a registration made during static initialisation already finds it.
    static Library library;
    return library;
}

// The recipes are independent, so they run on a few threads. Called under the library's lock.
void MakePending(Library& library) {
    std::vector<Recipe*> pending;
    for (Recipe& r : library.recipes)
        if (!r.clip) pending.push_back(&r);
    if (pending.empty()) return;
    std::vector<AudioClip> made(pending.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The atomic counter gives out each index once, so every thread writes its own element of
        // `made` and needs no lock. `make` must not call AudioClips::Register, Find or Names,
        // since the library's lock is held until all threads are done.
        for (size_t i = next++; i < pending.size(); i = next++) {
            synth::Buffer b = pending[i]->make(AudioClips::kSampleRate);
            made[i] = {pending[i]->name, b.rate, std::move(b.s), pending[i]->loop};
        }
    };
    // The calling thread works too, hence the two subtractions of one: 10 recipes on 8 cores give
    // min(3, 7, 9) = 3 helpers. An unknown core count is reported as 0 and gives none.
    const unsigned helpers = std::min<unsigned>({3u, std::max(1u, std::thread::hardware_concurrency()) - 1,
                                                 static_cast<unsigned>(pending.size() - 1)});
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < helpers; ++k) threads.emplace_back(work);
    work();
    for (auto& t : threads) t.join();
    // Only after the joins, on one thread, since the deque itself is not built for concurrent
    // growth.
    for (size_t i = 0; i < pending.size(); ++i)
        pending[i]->clip = &library.clips.emplace_back(std::move(made[i]));
}

}  // namespace

bool AudioClips::Register(std::string name, bool loop, synth::Buffer (*make)(int rate)) {
    Library& library = TheLibrary();
    std::lock_guard<std::mutex> guard(library.lock);
    if (std::any_of(library.recipes.begin(), library.recipes.end(),
                    [&](const Recipe& r) { return r.name == name; }))
        return false;
    library.recipes.push_back({std::move(name), loop, make});
    return true;
}

const AudioClip* AudioClips::Find(std::string_view name) {
    Library& library = TheLibrary();
    std::lock_guard<std::mutex> guard(library.lock);
    MakePending(library);
    for (const Recipe& r : library.recipes)
        if (r.name == name) return r.clip;
    return nullptr;
}

std::vector<std::string> AudioClips::Names() {
    Library& library = TheLibrary();
    std::lock_guard<std::mutex> guard(library.lock);
    std::vector<std::string> names;
    for (const Recipe& r : library.recipes) names.push_back(r.name);
    return names;
}
