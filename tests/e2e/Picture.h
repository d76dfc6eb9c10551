#pragma once
// A PNG screenshot read back for a test to look at: shares of pixels in a box that match a colour rule.
#include <stb/stb_image.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

struct Picture {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> rgb{nullptr, stbi_image_free};

    bool Load(const std::string& path) {
        int channels = 0;
        rgb.reset(stbi_load(path.c_str(), &width, &height, &channels, 3));
        return rgb != nullptr;
    }
    // Share of the pixels in a box given in fractions of the picture (top-left origin) that `match`.
    double Share(double x0, double y0, double x1, double y1,
                 const std::function<bool(int, int, int)>& match) const {
        int hits = 0, all = 0;
        for (int y = static_cast<int>(y0 * height); y < static_cast<int>(y1 * height); ++y)
            for (int x = static_cast<int>(x0 * width); x < static_cast<int>(x1 * width); ++x) {
                const unsigned char* p = rgb.get() + 3 * (y * width + x);
                hits += match(p[0], p[1], p[2]);
                ++all;
            }
        return all ? static_cast<double>(hits) / all : 0;
    }
    int DistinctColours() const {
        std::set<int> seen;
        for (int i = 0; i < width * height; ++i) {
            const unsigned char* p = rgb.get() + 3 * i;
            seen.insert(p[0] << 16 | p[1] << 8 | p[2]);
        }
        return static_cast<int>(seen.size());
    }
};
