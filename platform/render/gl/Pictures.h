#pragma once
// The pictures materials name. A name is looked up as a PNG file first; without one, a picture is made
// from the name itself, the same for the same name on every run. Every picture tiles seamlessly.
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top, 4 bytes a pixel

    bool empty() const { return rgba.empty(); }
};

// A surface's detail (grass, planks, bricks, rock, asphalt, windows, ...): a near-grey pattern about 0.8
// bright that the material's colour tints. Unknown names get a mottled pattern of their own.
Picture MakeSurfacePicture(std::string_view name);
// A robot's skin: a coloured camouflage, stripe or checker pattern seeded by the name.
Picture MakeSkinPicture(std::string_view name);
// An RGBA picture from a PNG file; empty if the file is missing or cannot be read.
Picture LoadPicture(const std::filesystem::path& file);
