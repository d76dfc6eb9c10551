#pragma once
// How each clip is made: a name, whether it loops, and the function that synthesises it. Internal to
// platform/audio; AudioClips runs them once.
#include "Synth.h"

#include <vector>

namespace synth {

struct Recipe {
    const char* name;
    bool loop;
    Buffer (*make)(int rate);
};

// The battle's effects, the ambience loops and the interface sounds.
void AddEffectRecipes(std::vector<Recipe>& out);
// "menu_music" and "battle_music".
void AddMusicRecipes(std::vector<Recipe>& out);

}  // namespace synth
