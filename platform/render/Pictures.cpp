/*
 * Makes square, opaque pictures from a name alone. The name is hashed to a seed, and the built-in
 * patterns compute each pixel from that seed and its u, v position, so they repeat exactly for the
 * same name. Surface looks for a recipe by exact name and Skin for a registered word inside the
 * name; both fall back to a built-in pattern. The patterns pass a shading lambda to Paint and
 * combine wrapping noise, block layouts and a four-colour palette.
 */
#include "Pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {

constexpr int kSize = 256;

uint64_t Fnv1a(std::string_view text) {
    uint64_t h = 1469598103934665603ull;
    for (char c : text) {
        // char may be signed; without the cast a byte above 127 would be sign-extended and change
        // the upper bits of the hash.
        h ^= static_cast<uint8_t>(c);
        h *= 1099511628211ull;
    }
    return h;
}

uint32_t Hash(uint64_t seed, int x, int y) {
    // x and y get different multipliers, so (1, 2) and (2, 1) do not simply cancel to the same
    // value. The shifts and the multiplication below then spread the high bits into the low ones,
    // which Unit uses.
    uint64_t h = seed ^ (static_cast<uint64_t>(static_cast<uint32_t>(x)) * 0x9E3779B97F4A7C15ull) ^
                 (static_cast<uint64_t>(static_cast<uint32_t>(y)) * 0xC2B2AE3D27D4EB4Full);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h);
}

float Unit(uint64_t seed, int x, int y) {
    // 24 bits fit a float exactly, so the result covers 0..1 with both ends possible. Callers that
    // scale it to an index must allow for exactly 1.
    return static_cast<float>(Hash(seed, x, y) & 0xFFFFFF) / 16777215.0f;
}

// The slope is 0 at both ends, so neighbouring noise cells join without a crease; 0.25 gives
// 0.15625.
float Smooth(float t) { return t * t * (3 - 2 * t); }

// Value noise over a lattice of `cells` x `cells` that wraps, so the picture tiles.
float Noise(uint64_t seed, float u, float v, int cells) {
    const float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = Smooth(x - static_cast<float>(x0)), fy = Smooth(y - static_cast<float>(y0));
    auto at = [&](int i, int j) {
        // % keeps the sign in C++, hence the second step: with 8 cells, -1 becomes 7. Index 8
        // becomes 0, which makes the right edge meet the left.
        return Unit(seed, ((i % cells) + cells) % cells, ((j % cells) + cells) % cells);
    };
    const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    // Blends a to b along x, then c to d, and then between the two results along y.
    return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Octaves of noise, 0..1.
float Fractal(uint64_t seed, float u, float v, int cells, int octaves) {
    float sum = 0, weight = 0, amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        // Each octave doubles the lattice and halves the weight, with a seed of its own so that
        // the layers do not repeat each other. For cells 8 and 3 octaves the lattices are 8, 16
        // and 32, and the sum is divided by 1.75 to return to 0..1.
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

Rgb FromHsv(float h, float s, float v) {
    // Wraps the hue, so 1.2 is the same as 0.2; SkinPalette relies on this when it steps past 1.
    h = h - std::floor(h);
    const float i = std::floor(h * 6), f = h * 6 - i;
    const float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    // A tiny negative hue can round to exactly 1 after the wrap, which makes i 6; the modulo
    // brings it back to the first sector.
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

template <class Shade>
Picture Paint(Shade shade) {
    Picture p;
    p.width = p.height = kSize;
    p.rgba.resize(static_cast<size_t>(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Samples pixel centres, so u and v run from about 0.002 to 0.998 and never reach 1.
            // Shaders may therefore use static_cast<int>(u * 4) as an index of 0..3.
            const Rgb c =
                shade((static_cast<float>(x) + 0.5f) / kSize, (static_cast<float>(y) + 0.5f) / kSize);
            uint8_t* px = &p.rgba[(static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4];
            // The clamp must come before the cast, since converting an out-of-range float to
            // uint8_t is undefined. Adding 0.5 rounds to nearest: 0.5 becomes 128.
            px[0] = static_cast<uint8_t>(std::clamp(c.r, 0.0f, 1.0f) * 255 + 0.5f);
            px[1] = static_cast<uint8_t>(std::clamp(c.g, 0.0f, 1.0f) * 255 + 0.5f);
            px[2] = static_cast<uint8_t>(std::clamp(c.b, 0.0f, 1.0f) * 255 + 0.5f);
            px[3] = 255;
        }
    }
    return p;
}

// Rows of `rows` courses, each offset by `offset` of a block from the last.
float Mortar(float u, float v, int columns, int rows, float offset, float joint) {
    const float row = v * static_cast<float>(rows);
    // Odd rows are shifted and even rows are not, so the offsets do not add up; an even number of
    // rows keeps the pattern tiling vertically.
    const float shift = static_cast<int>(std::floor(row)) % 2 ? offset : 0.0f;
    const float col = u * static_cast<float>(columns) + shift;
    const float fx = col - std::floor(col), fy = row - std::floor(row);
    // Distances are in column widths. Scaling fy by columns / rows gives joints the same thickness
    // both ways: with 2 columns and 8 rows, a joint of 0.012 is 0.006 of the picture in either
    // direction.
    const float edge = std::min({fx, 1 - fx, fy * static_cast<float>(columns) / static_cast<float>(rows),
                                 (1 - fy) * static_cast<float>(columns) / static_cast<float>(rows)});
    return edge < joint ? 1.0f : 0.0f;
}

int Block(float u, float v, int columns, int rows, float offset) {
    const int row = static_cast<int>(std::floor(v * static_cast<float>(rows)));
    const float shift = row % 2 ? offset : 0.0f;
    // Row and shift must match Mortar, or shades would change away from the joints. The modulo
    // joins a block cut by the picture's edge: in an odd row with 2 columns and offset 0.5, u =
    // 0.9 gives 2.3, thus column 0, the same block as at u = 0.1.
    const int col = static_cast<int>(std::floor(u * static_cast<float>(columns) + shift)) % columns;
    return row * columns + col;
}

using Palette = std::array<Rgb, 4>;

Palette SkinPalette(uint64_t seed) {
    const float hue = Unit(seed, 1, 1);
    const float spread = 0.06f + 0.2f * Unit(seed, 2, 1);
    Palette palette;
    for (size_t i = 0; i < palette.size(); ++i) {
        const float k = static_cast<float>(i);
        // Brightness rises by 0.2 per entry with at most 0.1 of variation, so the ranges
        // 0.25..0.35, 0.45..0.55, 0.65..0.75 and 0.85..0.95 never overlap. Stripes and Checker
        // count on entry 0 being dark and entry 3 light.
        palette[i] = FromHsv(hue + spread * k, 0.35f + 0.4f * Unit(seed, 3, static_cast<int>(i)),
                             0.25f + 0.2f * k + 0.1f * Unit(seed, 4, static_cast<int>(i)));
    }
    return palette;
}

std::map<std::string, Pictures::Recipe, std::less<>>& SurfaceRecipes() {
    static std::map<std::string, Pictures::Recipe, std::less<>> recipes;
    return recipes;
}

// Words in lower case, in the order of registration.
std::vector<std::pair<std::string, Pictures::Recipe>>& SkinRecipes() {
    // A vector rather than a map, because Skin takes the first word that matches.
    static std::vector<std::pair<std::string, Pictures::Recipe>> recipes;
    return recipes;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower;
}

}  // namespace

void Pictures::RegisterSurface(std::string name, Recipe recipe) {
    SurfaceRecipes()[std::move(name)] = std::move(recipe);
}

void Pictures::RegisterSkin(std::string word, Recipe recipe) {
    word = Lower(word);
    auto& recipes = SkinRecipes();
    // Registering a word again replaces its recipe but keeps its place in the order.
    auto it = std::find_if(recipes.begin(), recipes.end(), [&](const auto& r) { return r.first == word; });
    if (it != recipes.end())
        it->second = std::move(recipe);
    else
        recipes.emplace_back(std::move(word), std::move(recipe));
}

Picture Pictures::Surface(std::string_view name) {
    const uint64_t seed = Fnv1a(name);
    if (auto it = SurfaceRecipes().find(name); it != SurfaceRecipes().end()) return it->second(seed);
    // The fallback noise starts from 4, 8 or 16 cells, depending on the seed.
    return Mottled(seed, 4 << (seed % 3));
}

Picture Pictures::Skin(std::string_view name) {
    // The seed comes from the name as given and the match from its lower case, so names that
    // differ only in case share a recipe but not a seed.
    const uint64_t seed = Fnv1a(name);
    const std::string lower = Lower(name);
    for (const auto& [word, recipe] : SkinRecipes())
        if (lower.find(word) != std::string::npos) return recipe(seed);
    switch (seed % 3) {
        case 0:
            return Camouflage(seed);
        case 1:
            return Stripes(seed);
        default:
            return Checker(seed);
    }
}

Picture Pictures::Planks(uint64_t seed) {
    return Paint([=](float u, float v) {
        // A whole multiple of u keeps the noise wrapping at the edges.
        const float grain = Fractal(seed, u * 8, v, 8, 3);
        const float joint = Mortar(u, v, 2, 8, 0.5f, 0.012f);
        const float board = 0.85f + 0.15f * Unit(seed, Block(u, v, 2, 8, 0.5f), 1);
        return Grey((0.62f + 0.3f * grain) * board * (1 - 0.5f * joint));
    });
}

Picture Pictures::Bark(uint64_t seed) {
    return Paint([=](float u, float v) {
        const float grain = Fractal(seed, u, v * 8, 8, 3);
        // The power darkens the middle tones: a grain of 0.5 gives about 0.71 instead of 0.775.
        return Grey(0.55f + 0.45f * std::pow(grain, 1.5f));
    });
}

Picture Pictures::Courses(uint64_t seed, int columns, int rows, float offset, float joint) {
    return Paint([=](float u, float v) {
        const float mortar = Mortar(u, v, columns, rows, offset, joint);
        const float block = 0.82f + 0.18f * Unit(seed, Block(u, v, columns, rows, offset), 3);
        const float grit = Fractal(seed, u, v, 32, 2);
        // Joints are a flat 0.95, lighter than any block, which reaches 0.84 at most.
        return Grey(mortar > 0 ? 0.95f : (0.62f + 0.22f * grit) * block);
    });
}

Picture Pictures::Windows(uint64_t seed) {
    return Paint([=](float u, float v) {
        const float cx = u * 4 - std::floor(u * 4), cy = v * 4 - std::floor(v * 4);
        const bool pane = cx > 0.2f && cx < 0.8f && cy > 0.25f && cy < 0.8f;
        // One value per cell of the same 4 x 4 grid as cx and cy, so a pane is evenly lit; about
        // one in five passes 0.8 and takes the full light colour.
        const float lit = Unit(seed, static_cast<int>(u * 4), static_cast<int>(v * 4));
        const float grit = Fractal(seed, u, v, 16, 2);
        return pane ? Mix({0.18f, 0.22f, 0.28f}, {0.62f, 0.66f, 0.6f}, lit > 0.8f ? 1.0f : 0.1f)
                    : Grey(0.78f + 0.14f * grit);
    });
}

Picture Pictures::Turf(uint64_t seed) {
    return Paint([=](float u, float v) {
        // The second seed keeps the coarse patches independent of the blades.
        const float blades = Fractal(seed, u, v, 32, 3), patches = Fractal(seed + 1, u, v, 4, 3);
        return Grey(0.58f + 0.3f * blades * (0.6f + 0.4f * patches) + 0.12f * patches);
    });
}

Picture Pictures::Mottled(uint64_t seed, int cells) {
    return Paint([=](float u, float v) {
        const float n = Fractal(seed, u, v, cells, 4);
        return Grey(0.6f + 0.35f * n);
    });
}

// Blotches of the palette by thresholds of two noises.
Picture Pictures::Camouflage(uint64_t seed) {
    const Palette palette = SkinPalette(seed);
    return Paint([&](float u, float v) {
        const float a = Fractal(seed, u, v, 4, 3), b = Fractal(seed + 5, u, v, 4, 3);
        // The first noise chooses the dark pair 0, 1 or the light pair 2, 3, and the second picks
        // within it: a = 0.6 and b = 0.4 give 2.
        const size_t i = a > 0.55f ? (b > 0.5f ? 3 : 2) : (b > 0.58f ? 1 : 0);
        return palette[i];
    });
}

Picture Pictures::Stripes(uint64_t seed) {
    const Palette palette = SkinPalette(seed);
    // Gives 2 to 4 bands, or 5 when Unit returns exactly 1.
    const int bands = 2 + static_cast<int>(Unit(seed, 5, 1) * 3);
    return Paint([&](float u, float v) {
        // u + v is constant along a diagonal, and the noise makes the edges waver. Going once
        // across the picture adds 2 * bands to the scaled value, an even number, so the colours
        // meet at the seam.
        const float w = u + v + 0.08f * (Fractal(seed, u, v, 4, 2) - 0.5f);
        const int k = static_cast<int>(std::floor(w * static_cast<float>(bands) * 2));
        // Near the corner the noise can push w below 0; k = -1 still gives parity 1. Times 3, the
        // parity picks entry 0 or 3.
        return palette[static_cast<size_t>(((k % 2) + 2) % 2) * 3];
    });
}

// Each square's shade varied a little.
Picture Pictures::Checker(uint64_t seed) {
    const Palette palette = SkinPalette(seed);
    return Paint([&](float u, float v) {
        const int x = static_cast<int>(u * 4), y = static_cast<int>(v * 4);
        const Rgb c = palette[(x + y) % 2 ? 3 : 0];
        // y + 9 keeps these samples apart from the ones SkinPalette draws with the same seed,
        // whose second coordinate is at most 3.
        return Mix(c, palette[1], 0.2f * Unit(seed, x, y + 9));
    });
}
