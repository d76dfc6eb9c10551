/*
 * Paints square greyscale or coloured pictures from nothing but a name, and decodes image files
 * into the same form. The name is hashed to a seed, the seed drives wrapping noise and block
 * patterns, and Paint runs the chosen shading function once per texel. No random state is kept, so
 * a name gives the same picture on each call. Patterns repeat a whole number of times across the
 * picture, so its opposite edges meet.
 */
#include "Pictures.h"

#include "platform/core/Log.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

constexpr int kSize = 256;

// The cast to an unsigned byte keeps characters above 127 from sign-extending, so the seed does
// not depend on whether char is signed.
uint64_t Fnv1a(std::string_view text) {
    uint64_t h = 1469598103934665603ull;
    for (char c : text) {
        h ^= static_cast<uint8_t>(c);
        h *= 1099511628211ull;
    }
    return h;
}

// x and y get different multipliers, so swapping them gives another value; the shifts then carry
// high bits down into the low ones Unit reads.
uint32_t Hash(uint64_t seed, int x, int y) {
    uint64_t h = seed ^ (static_cast<uint64_t>(static_cast<uint32_t>(x)) * 0x9E3779B97F4A7C15ull) ^
                 (static_cast<uint64_t>(static_cast<uint32_t>(y)) * 0xC2B2AE3D27D4EB4Full);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h);
}

// Keeps 24 bits, which a float holds exactly, so the result runs from 0 to 1 with both ends
// possible.
float Unit(uint64_t seed, int x, int y) {
    return static_cast<float>(Hash(seed, x, y) & 0xFFFFFF) / 16777215.0f;
}

// Has zero slope at 0 and 1, which hides the lattice lines where noise cells meet.
float Smooth(float t) { return t * t * (3 - 2 * t); }

// Value noise over a lattice of `cells` x `cells` that wraps, so the picture tiles.
float Noise(uint64_t seed, float u, float v, int cells) {
    const float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = Smooth(x - static_cast<float>(x0)), fy = Smooth(y - static_cast<float>(y0));
    auto at = [&](int i, int j) {
        // The second modulo handles negative indices: with 4 cells, 4 becomes 0 and -1 becomes 3.
        return Unit(seed, ((i % cells) + cells) % cells, ((j % cells) + cells) % cells);
    };
    const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Octaves of noise, 0..1.
float Fractal(uint64_t seed, float u, float v, int cells, int octaves) {
    float sum = 0, weight = 0, amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        // Each octave doubles the lattice and halves the weight: 8 cells and 3 octaves give 8, 16
        // and 32 cells weighted 1, 0.5 and 0.25, divided by 1.75 at the end. The seed changes too,
        // so octaves do not line up.
        sum += Noise(seed + static_cast<uint64_t>(o) * 7919, u, v, cells << o) * amplitude;
        weight += amplitude;
        amplitude *= 0.5f;
    }
    return sum / weight;
}

struct Rgb {
    float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb Grey(float v) { return {v, v, v}; }

// Hue wraps, so 1.2 equals 0.2. For h = 0.5 with s = v = 1, i is 3 and f is 0, giving (0, 1, 1),
// cyan.
Rgb FromHsv(float h, float s, float v) {
    h = h - std::floor(h);
    const float i = std::floor(h * 6), f = h * 6 - i;
    const float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    switch (static_cast<int>(i) % 6) {
        case 0:
            return {v, t, p};
        case 1:
            return {q, v, p};
        case 2:
            return {p, v, t};
        case 3:
            return {p, q, v};
        case 4:
            return {t, p, v};
        default:
            return {v, p, q};
    }
}

// Calls shade at texel centres, from 0.5/256 to 255.5/256. As u and v never reach 1, shaders can
// take floor(u * 4) as a cell index of 0 to 3.
template <class Shade>
Picture Paint(Shade shade) {
    Picture p;
    p.width = p.height = kSize;
    p.rgba.resize(static_cast<size_t>(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const Rgb c =
                shade((static_cast<float>(x) + 0.5f) / kSize, (static_cast<float>(y) + 0.5f) / kSize);
            uint8_t* px = &p.rgba[(static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4];
            // Clamping comes first because converting an out-of-range float to a byte is
            // undefined; adding 0.5 rounds to nearest.
            px[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
            px[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
            px[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
            px[3] = 255;
        }
    }
    return p;
}

// Rows of `rows` courses, each offset by half a block from the last: bricks, paving, planks.
float Mortar(float u, float v, int columns, int rows, float offset, float joint) {
    const float row = v * static_cast<float>(rows);
    const float shift = static_cast<int>(std::floor(row)) % 2 ? offset : 0.0f;
    const float col = u * static_cast<float>(columns) + shift;
    const float fx = col - std::floor(col), fy = row - std::floor(row);
    // Distances are in block widths, so upright and level joints come out equally thick. With 4
    // columns and 8 rows a course is half as high as a block is wide, so fy counts half.
    const float edge = std::min({fx, 1 - fx, fy * static_cast<float>(columns) / static_cast<float>(rows),
                                 (1 - fy) * static_cast<float>(columns) / static_cast<float>(rows)});
    return edge < joint ? 1.0f : 0.0f;
}

// Must use the same shift as Mortar, or shades would change away from the joints. The modulo joins
// the block cut by the picture's edge: with 4 columns and offset 0.5, u = 0.95 gives 4.3, hence
// column 0, the same as u = 0.05.
int Block(float u, float v, int columns, int rows, float offset) {
    const int row = static_cast<int>(std::floor(v * static_cast<float>(rows)));
    const float shift = row % 2 ? offset : 0.0f;
    const int col = static_cast<int>(std::floor(u * static_cast<float>(columns) + shift)) % columns;
    return row * columns + col;
}

Picture Surface(std::string_view name, uint64_t seed) {
    if (name == "planks" || name == "bark") {
        const bool bark = name == "bark";
        return Paint([=](float u, float v) {
            // Scaling one axis by 8 squeezes the noise into streaks; the factor is whole, so the
            // wrapping lattice still meets at the edges.
            const float grain = Fractal(seed, u * (bark ? 1 : 8), v * (bark ? 8 : 1), 8, 3);
            if (bark) return Grey(0.55f + 0.45f * std::pow(grain, 1.5f));
            const float joint = Mortar(u, v, 2, 8, 0.5f, 0.012f);
            const float board = 0.85f + 0.15f * Unit(seed, Block(u, v, 2, 8, 0.5f), 1);
            return Grey((0.62f + 0.3f * grain) * board * (1 - 0.5f * joint));
        });
    }
    if (name == "bricks" || name == "paving" || name == "facade") {
        const int columns = name == "bricks" ? 4 : name == "paving" ? 4 : 2;
        const int rows = name == "bricks" ? 8 : name == "paving" ? 4 : 4;
        const float offset = name == "facade" ? 0.0f : 0.5f;
        return Paint([=](float u, float v) {
            const float joint = Mortar(u, v, columns, rows, offset, name == "facade" ? 0.01f : 0.03f);
            const float block = 0.82f + 0.18f * Unit(seed, Block(u, v, columns, rows, offset), 3);
            const float grit = Fractal(seed, u, v, 32, 2);
            // Joints stay lighter than any block, which reaches at most 0.84.
            return Grey(joint > 0 ? 0.95f : (0.62f + 0.22f * grit) * block);
        });
    }
    if (name == "windows") {
        return Paint([=](float u, float v) {
            const float cx = u * 4 - std::floor(u * 4), cy = v * 4 - std::floor(v * 4);
            const bool pane = cx > 0.2f && cx < 0.8f && cy > 0.25f && cy < 0.8f;
            // One draw per window cell, so a pane is evenly lit; about one in five passes the 0.8
            // threshold.
            const float lit = Unit(seed, static_cast<int>(u * 4), static_cast<int>(v * 4));
            const float grit = Fractal(seed, u, v, 16, 2);
            return pane ? Mix({0.18f, 0.22f, 0.28f}, {0.62f, 0.66f, 0.6f}, lit > 0.8f ? 1.0f : 0.1f)
                        : Grey(0.78f + 0.14f * grit);
        });
    }
    if (name == "grass" || name == "dirt") {
        return Paint([=](float u, float v) {
            const float blades = Fractal(seed, u, v, 32, 3), patches = Fractal(seed + 1, u, v, 4, 3);
            // With both noises at 1 the terms add up to 1, so nothing is clipped.
            return Grey(0.58f + 0.3f * blades * (0.6f + 0.4f * patches) + 0.12f * patches);
        });
    }
    // Rock, asphalt, concrete and any other name: a mottled surface, coarse or fine by the name's hash.
    const int cells = name == "asphalt" ? 64 : name == "concrete" ? 16 : 4 << (seed % 3);
    return Paint([=](float u, float v) {
        const float n = Fractal(seed, u, v, cells, 4);
        return Grey(0.6f + 0.35f * n);
    });
}

}  // namespace

Picture MakeSurfacePicture(std::string_view name) { return Surface(name, Fnv1a(name)); }

Picture MakeSkinPicture(std::string_view name) {
    const uint64_t seed = Fnv1a(name);
    const float hue = Unit(seed, 1, 1);
    const float spread = 0.06f + 0.2f * Unit(seed, 2, 1);
    std::array<Rgb, 4> palette;
    // Brightness climbs with the index, from 0.25-0.35 for entry 0 to 0.85-0.95 for entry 3.
    // Stripes and checker pair those two for contrast.
    for (size_t i = 0; i < palette.size(); ++i) {
        const float k = static_cast<float>(i);
        palette[i] = FromHsv(hue + spread * k, 0.35f + 0.4f * Unit(seed, 3, static_cast<int>(i)),
                             0.25f + 0.2f * k + 0.1f * Unit(seed, 4, static_cast<int>(i)));
    }
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // The hash picks a pattern unless the name contains a keyword; later tests win, so a name with
    // both "camo" and "tiger" gets stripes.
    int pattern = static_cast<int>(seed % 3);
    if (lower.find("camo") != std::string::npos) pattern = 0;
    if (lower.find("stripe") != std::string::npos || lower.find("tiger") != std::string::npos) pattern = 1;
    if (lower.find("check") != std::string::npos) pattern = 2;

    switch (pattern) {
        case 0:  // camouflage: blotches of the palette by thresholds of two noises
            // Capturing locals by reference works because Paint finishes before this function
            // returns.
            return Paint([&](float u, float v) {
                const float a = Fractal(seed, u, v, 4, 3), b = Fractal(seed + 5, u, v, 4, 3);
                const size_t i = a > 0.55f ? (b > 0.5f ? 3 : 2) : (b > 0.58f ? 1 : 0);
                return palette[i];
            });
        case 1: {  // diagonal stripes with a wavy edge
            const int bands = 2 + static_cast<int>(Unit(seed, 5, 1) * 3);
            return Paint([&](float u, float v) {
                const float w = u + v + 0.08f * (Fractal(seed, u, v, 4, 2) - 0.5f);
                // Crossing the picture adds bands * 2 stripes, an even number, so colours match at
                // the edges. The wave can push w below 0 near the origin; k = -1 then maps to 1.
                const int k = static_cast<int>(std::floor(w * static_cast<float>(bands) * 2));
                return palette[static_cast<size_t>(((k % 2) + 2) % 2) * 3];
            });
        }
        default:  // checker, each square's shade varied a little
            return Paint([&](float u, float v) {
                const int x = static_cast<int>(u * 4), y = static_cast<int>(v * 4);
                const Rgb c = palette[(x + y) % 2 ? 3 : 0];
                // Tints a square up to 20% towards entry 1; y + 9 avoids the draws already used
                // for the palette.
                return Mix(c, palette[1], 0.2f * Unit(seed, x, y + 9));
            });
    }
}

Picture LoadPicture(const std::filesystem::path& file) {
    Picture p;
    std::error_code ec;
    // The error code form does not throw; an absent file gives an empty picture without a log
    // entry.
    if (!std::filesystem::is_regular_file(file, ec)) return p;
    int channels = 0;
    stbi_uc* data = stbi_load(file.string().c_str(), &p.width, &p.height, &channels, 4);
    if (!data) {
        Debug::LogWarning("Picture {} cannot be read: {}", file.string(), stbi_failure_reason());
        return {};
    }
    // Copies the pixels out so the decoder's buffer can be freed here.
    p.rgba.assign(data, data + static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 4);
    stbi_image_free(data);
    return p;
}
