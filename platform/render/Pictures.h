#pragma once
// Pictures made in memory, by name: the surface details materials name in the slot "_MainTex" and the
// skins that go into "_MainTex_2". The game registers a recipe per surface name and per word of a skin's
// name, built from the patterns below; a name with no recipe gets a pattern chosen by the name's hash.
// The same name gives the same picture on every run, and every picture tiles seamlessly.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top, 4 bytes a pixel

    bool empty() const { return rgba.empty(); }
};

struct Pictures {
    // Makes a picture from the seed its name hashes to.
    using Recipe = std::function<Picture(uint64_t seed)>;

    // The recipe of the surface `name` (a later registration of the name replaces it).
    static void RegisterSurface(std::string name, Recipe recipe);
    // The recipe of skins whose name contains `word`, in any case; of several words in a name, the one
    // registered first wins.
    static void RegisterSkin(std::string word, Recipe recipe);

    // A surface's detail: a near-grey pattern about 0.8 bright that the material's colour tints. Without
    // a recipe: mottled, coarse or fine by the name's hash.
    static Picture Surface(std::string_view name);
    // A skin: a coloured pattern. Without a recipe: camouflage, stripes or checker by the name's hash.
    static Picture Skin(std::string_view name);

    // ---- surface patterns, near-grey
    static Picture Planks(uint64_t seed);  // two boards across, eight courses, with grain
    static Picture Bark(uint64_t seed);    // coarse vertical grain
    // Blocks in `rows` courses of `columns`, each course shifted by `offset` of a block, with joints
    // `joint` wide (fractions of a block): bricks, paving, panels.
    static Picture Courses(uint64_t seed, int columns, int rows, float offset, float joint);
    static Picture Windows(uint64_t seed);             // a 4 x 4 grid of panes, some lit
    static Picture Turf(uint64_t seed);                // fine blades over large patches
    static Picture Mottled(uint64_t seed, int cells);  // value noise over `cells` x `cells`

    // ---- skin patterns, in a palette of four colours drawn from the seed
    static Picture Camouflage(uint64_t seed);
    static Picture Stripes(uint64_t seed);  // diagonal, with a wavy edge
    static Picture Checker(uint64_t seed);
};
