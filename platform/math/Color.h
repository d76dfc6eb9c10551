/*
 * Holds a colour as four floats that nothing clamps, so components outside 0..1 pass through
 * construction and comparison unchanged.
 */
#pragma once
// Linear RGBA colour, components 0..1.
#include <cstdint>
#include <ostream>

struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    // From 8-bit channels, as colours are written in the texts ("#FF8800").
    static constexpr Color FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        // 255 maps to exactly 1, with no gamma conversion: 0x88 (136) becomes about 0.533.
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }

    static Color Lerp(Color a, Color b, float t);
    // Exact, so a blended colour can differ from a constant that it matches on screen.
    constexpr bool operator==(const Color&) const = default;
};

std::ostream& operator<<(std::ostream& os, Color c);
