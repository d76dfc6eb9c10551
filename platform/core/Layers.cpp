#include "Layers.h"

namespace {
// Built-in layers 0-5 and the game's layers from 8 on.
// clang-format off
constexpr const char* kNames[LayerMask::kCount] = {
    "Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", "",
    "Unit", "Floor", "Wall", "Background", "Obstacle", "Effects", "", "",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""};
// clang-format on
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    if (name.empty()) return -1;
    for (int i = 0; i < kCount; ++i)
        if (name == kNames[i]) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= kCount) return {};
    return kNames[layer];
}

uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (auto n : names)
        if (int l = NameToLayer(n); l >= 0) mask |= 1u << l;
    return mask;
}

uint32_t LayerMask::DefaultRaycastLayers() {
    // The names are fixed, and every ray cast asks.
    static const uint32_t mask = kEverything & ~(1u << NameToLayer("Ignore Raycast"));
    return mask;
}
