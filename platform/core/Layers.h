#pragma once
// Named layers 0..31 and masks of them. The built-in names are fixed; the game's own layers are
// named here too so that every part of the program agrees on the numbers.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

struct LayerMask {
    static constexpr int kCount = 32;
    static constexpr uint32_t kEverything = 0xFFFFFFFFu;

    // -1 for an unknown name.
    static int NameToLayer(std::string_view name);
    // "" for an unnamed layer.
    static std::string LayerToName(int layer);
    static uint32_t GetMask(std::initializer_list<std::string_view> names);
    // Default mask of ray casts: every layer but "Ignore Raycast".
    static uint32_t DefaultRaycastLayers();
};
