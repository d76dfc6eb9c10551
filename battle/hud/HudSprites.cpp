/*
 * Describes the HUD's pictures as recipes, lists of simple shapes placed by fractions of the
 * sprite's own rect, and hands them to UiSprites under names. Small builders make the pieces: At
 * gives a plain path point, Round and Icon wrap a shape list into a recipe, and one function per
 * larger picture fills that list. Register ties recipes to names, and images elsewhere, such as
 * the kill feed's entries, refer to those names as plain strings, so renaming a sprite means
 * changing its users too.
 */
#include "HudSprites.h"

#include "platform/render/UiSprites.h"
#include "platform/ui/Image.h"

namespace GamePlay {

namespace {

using Kind = SpriteShape::Kind;
using Of = SpriteLength::Of;

constexpr float kPi = 3.14159265358979f;

SpriteStep At(float u, float v) { return {{u, v}}; }

// Leaves the recipe's frame at its default, unlike Icon, so the shapes follow the rect they are
// drawn in. The caller picks the radial fill to match the outline.
SpriteRecipe Round(SpriteRecipe::RadialFill fill, std::vector<SpriteShape> shapes) {
    SpriteRecipe r;
    r.radialFill = fill;
    r.shapes = std::move(shapes);
    return r;
}

// The square frame makes a step in u as long as the same step in v. RocketIcon's rotation relies
// on that: in an oblong frame the turned rocket would be skewed.
SpriteRecipe Icon(std::vector<SpriteShape> shapes) {
    SpriteRecipe r;
    r.frame = SpriteRecipe::Frame::Square;
    r.shapes = std::move(shapes);
    return r;
}

SpriteRecipe Crosshair() {
    const SpriteLength thickness{0.05f, Of::Width, 1.5f};
    std::vector<SpriteShape> shapes;
    shapes.push_back({.kind = Kind::Circle,
                      .path = {At(0.5f, 0.5f)},
                      .size = {0.3f, Of::Width},
                      .thickness = thickness,
                      .segments = 48});
    // Distances from the centre at which each of the four ticks starts and ends. The left one runs
    // from 0.5 - 0.48 = 0.02 to 0.5 - 0.18 = 0.32, which leaves the middle free for the dot.
    const float in = 0.18f, out = 0.48f;
    for (auto [from, to] : {std::pair{At(0.5f - out, 0.5f), At(0.5f - in, 0.5f)},
                            {At(0.5f + in, 0.5f), At(0.5f + out, 0.5f)},
                            {At(0.5f, 0.5f - out), At(0.5f, 0.5f - in)},
                            {At(0.5f, 0.5f + in), At(0.5f, 0.5f + out)}})
        shapes.push_back({.kind = Kind::Line, .path = {from, to}, .thickness = thickness});
    shapes.push_back(
        {.kind = Kind::Disc, .path = {At(0.5f, 0.5f)}, .size = {0.04f, Of::Width, 1.5f}, .segments = 16});
    return Icon(std::move(shapes));
}

// A glowing ball: faint wide halo, brighter layers inwards, a near-white core.
SpriteRecipe Plasma() {
    // Each pair is an inset from all four sides and an alpha, listed from the outermost layer to
    // the innermost. An inset of 0.27 leaves an ellipse 1 - 2 * 0.27 = 0.46 of the rect across.
    static constexpr float kLayers[][2] = {{0.0f, 0.15f}, {0.15f, 0.25f}, {0.27f, 0.45f}, {0.36f, 0.8f}};
    std::vector<SpriteShape> shapes;
    for (auto& layer : kLayers) {
        const float in = layer[0];
        shapes.push_back({.kind = Kind::Ellipse,
                          .left = in,
                          .top = in,
                          .right = in,
                          .bottom = in,
                          .tint = {.alpha = layer[1]}});
    }
    shapes.push_back({.kind = Kind::Ellipse,
                      .left = 0.42f,
                      .top = 0.42f,
                      .right = 0.42f,
                      .bottom = 0.42f,
                      .tint = {.whiten = 0.7f}});
    return Round(SpriteRecipe::RadialFill::Rect, std::move(shapes));
}

SpriteRecipe BarFrame() {
    // Corner and border are measured by the height, so stretching a bar in width does not change
    // them. At a height of 20 the corner is 6 and the border 2.4.
    const SpriteLength corner{0.3f, Of::Height};
    return Round(SpriteRecipe::RadialFill::Rect,
                 {{.kind = Kind::Box, .size = corner, .tint = {.fixed = Color(0, 0, 0, 0.45f)}},
                  {.kind = Kind::BoxOutline, .size = corner, .thickness = {0.12f, Of::Height, 1.0f}}});
}

// Three cartridges standing side by side.
SpriteRecipe ShootIcon() {
    std::vector<SpriteShape> shapes;
    for (int i = 0; i < 3; ++i) {
        // The cartridges span 0.2 to 0.36, 0.42 to 0.58 and 0.64 to 0.8, with gaps of 0.06.
        const float x0 = 0.2f + 0.22f * float(i), x1 = x0 + 0.16f;
        // The first step is an arc forming the rounded tip. Its radius 0.08 is half the
        // cartridge's width, and as v grows downwards, the angles from pi to 2 pi lead from the
        // left edge over the top to the right edge, where the next point continues.
        shapes.push_back({.kind = Kind::Convex,
                          .path = {{{(x0 + x1) * 0.5f, 0.36f}, {0.08f, Of::Width}, kPi, 2 * kPi},
                                   At(x1, 0.36f),
                                   At(x1, 0.72f),
                                   At(x0, 0.72f)}});
        // The base is a little wider than the cartridge. A box takes insets from each side, not
        // coordinates, hence the 1 minus: the first base ends at 0.375, so its right inset is
        // 0.625.
        shapes.push_back({.kind = Kind::Box,
                          .left = x0 - 0.015f,
                          .top = 0.76f,
                          .right = 1 - (x1 + 0.015f),
                          .bottom = 1 - 0.84f});
    }
    return Icon(std::move(shapes));
}

// Body with a pointed nose, two fins, a flame below; it flies up and to the right.
SpriteRecipe RocketIcon() {
    // Turns a point by 45 degrees clockwise about the centre; k is both the sine and the cosine.
    // The nose tip drawn at (0.5, 0.1) lands near (0.78, 0.22), so the rocket can be written
    // upright below.
    auto rotate = [](float u, float v) {
        const float du = u - 0.5f, dv = v - 0.5f;
        constexpr float k = 0.7071f;
        return At(0.5f + (du - dv) * k, 0.5f + (du + dv) * k);
    };
    auto convex = [](std::vector<SpriteStep> path, SpriteTint tint = {}) {
        return SpriteShape{.kind = Kind::Convex, .path = std::move(path), .tint = tint};
    };
    // The whole outline is not convex, so it is split into convex pieces: body, nose, left fin,
    // right fin and flame. Each lists its points clockwise on screen.
    return Icon(
        {convex({rotate(0.42f, 0.3f), rotate(0.58f, 0.3f), rotate(0.58f, 0.72f), rotate(0.42f, 0.72f)}),
         convex({rotate(0.42f, 0.3f), rotate(0.5f, 0.1f), rotate(0.58f, 0.3f)}),
         convex({rotate(0.42f, 0.56f), rotate(0.42f, 0.76f), rotate(0.3f, 0.8f)}),
         convex({rotate(0.58f, 0.56f), rotate(0.7f, 0.8f), rotate(0.58f, 0.76f)}),
         convex({rotate(0.45f, 0.76f), rotate(0.55f, 0.76f), rotate(0.5f, 0.92f)}, {.alpha = 0.6f})});
}

// Two chevrons pointing forward (right).
SpriteRecipe AccelerationIcon() {
    std::vector<SpriteShape> shapes;
    for (float x : {0.25f, 0.5f})
        shapes.push_back({.kind = Kind::Polyline,
                          .path = {At(x, 0.25f), At(x + 0.22f, 0.5f), At(x, 0.75f)},
                          .thickness = {0.11f, Of::Width}});
    return Icon(std::move(shapes));
}

SpriteRecipe BackIcon() {
    const SpriteLength thickness{0.1f, Of::Width};
    // The shaft starts at 0.25, slightly behind the head's tip at 0.22, so its end stays within
    // the head.
    return Icon({{.kind = Kind::Polyline,
                  .path = {At(0.5f, 0.22f), At(0.22f, 0.5f), At(0.5f, 0.78f)},
                  .thickness = thickness},
                 {.kind = Kind::Line, .path = {At(0.25f, 0.5f), At(0.8f, 0.5f)}, .thickness = thickness}});
}

}  // namespace

void HudSprites::Register() {
    using Fill = SpriteRecipe::RadialFill;
    UiSprites::Register("rounded", Round(Fill::Rect, {{.kind = Kind::Box, .size = {0.25f}}}));
    UiSprites::Register("circle", Round(Fill::Ellipse, {{.kind = Kind::Ellipse}}));
    SpriteRecipe ring =
        Round(Fill::Band, {{.kind = Kind::EllipseOutline, .thickness = {0.1f, Of::MinSide, 2.0f}}});
    // The fill's band copies the outline's thickness, so the two cannot drift apart. This needs
    // the outline to be the recipe's first shape.
    ring.band = ring.shapes[0].thickness;
    UiSprites::Register("ring", ring);
    UiSprites::Register("knob", UiSprites::Thumb());
    // The round buttons and the stick's knob take touches inside their circle only.
    for (const char* round : {"circle", "ring", "knob"}) Image::SetRound(round);
    UiSprites::Register("crosshair", Crosshair());
    UiSprites::Register("plasma", Plasma());
    UiSprites::Register("bar_frame", BarFrame());
    UiSprites::Register("icon_shoot", ShootIcon());
    UiSprites::Register("icon_rocket", RocketIcon());
    UiSprites::Register("icon_acceleration", AccelerationIcon());
    UiSprites::Register("icon_back", BackIcon());
}

}  // namespace GamePlay
