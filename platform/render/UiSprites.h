#pragma once
// The UI's sprites by name (an Image's `sprite`): each is a recipe of shapes the painter knows — boxes
// with rounded corners, ellipses, rings, discs, circles, lines, polylines and convex outlines of points
// and arcs — placed in fractions of the sprite's frame and tinted from the image's colour. The game
// registers its sprites; the painter draws an empty name, or one nobody registered (with one warning), as
// a plain rectangle.
#include "platform/math/Color.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A length in pixels: a fraction of the frame's width, height or smaller side, at least `minimum`.
struct SpriteLength {
    enum class Of { MinSide, Width, Height };
    float fraction = 0;
    Of of = Of::MinSide;
    float minimum = 0;
};

// A point at fractions (u, v) of the frame, v measured downwards from its top.
struct SpritePoint {
    float u = 0, v = 0;
};

// One step of an outline: a point, or, with a radius, an arc about it from angle `from` to `to`
// (radians, growing clockwise on screen, 0 along +u).
struct SpriteStep {
    SpritePoint at{};
    SpriteLength radius{};
    float from = 0, to = 0;
};

// The colour of a shape from the image's: its rgb scaled by `brightness`, its alpha by `alpha`, then
// moved towards white by `whiten` (alpha included); or `fixed`, with its alpha times the image's.
struct SpriteTint {
    float brightness = 1;
    float alpha = 1;
    float whiten = 0;
    std::optional<Color> fixed{};
};

struct SpriteShape {
    enum class Kind {
        Box,             // filled `area`, corners rounded by `size`
        BoxOutline,      // the same, outlined `thickness` wide
        Ellipse,         // filling `area`
        EllipseOutline,  // inside `area`, `thickness` wide
        Disc,            // about `path[0]`, radius `size`, `segments` (0: the painter's choice)
        Circle,          // the same, outlined `thickness` wide
        Line,            // from `path[0]` to `path[1]`, `thickness` wide
        Polyline,        // open, through `path`, `thickness` wide
        Convex,          // the filled convex outline of `path`
    };
    Kind kind = Kind::Box;
    // Insets of the area from the frame's left, top, right and bottom edges, in fractions of the frame.
    float left = 0, top = 0, right = 0, bottom = 0;
    std::vector<SpriteStep> path{};
    SpriteLength size{}, thickness{};
    int segments = 0;
    SpriteTint tint{};
};

struct SpriteRecipe {
    enum class Frame { Whole, Square };  // the image's rect, or the largest square centred in it
    // What a radial fill of the sprite fills: a sector of its rect, of its ellipse, or of a ring's band.
    enum class RadialFill { Rect, Ellipse, Band };
    Frame frame = Frame::Whole;
    RadialFill radialFill = RadialFill::Rect;
    SpriteLength band{};  // the ring's width for RadialFill::Band
    std::vector<SpriteShape> shapes{};
};

struct UiSprites {
    // Sets the recipe of `name` (a later registration of the name replaces it).
    static void Register(std::string name, SpriteRecipe recipe);
    // The recipe of `name`, or null.
    static const SpriteRecipe* Find(std::string_view name);
    // The look of a slider's thumb when it has no handle of its own: a disc with a darker rim and a soft
    // highlight towards the top-left.
    static const SpriteRecipe& Thumb();
};
