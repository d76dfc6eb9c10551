#pragma once
// A picture: a named sprite (whatever the game registered with the painter; empty = a plain rectangle)
// tinted by its colour. A filled image shows only part of itself: a pie sector (cooldowns) or a bar (hit
// points).
#include "Graphic.h"

#include <string>
#include <string_view>

enum class ImageType { Simple, Filled };
enum class FillMethod { Radial360, Horizontal, Vertical };

class Image : public Graphic {
public:
    std::string sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1.0f;  // 0..1
    bool fillClockwise = true;
    // Where the fill starts. Radial360: 0 bottom, 1 right, 2 top, 3 left. Horizontal: 0 left, 1 right.
    // Vertical: 0 bottom, 1 top.
    int fillOrigin = 0;

    // An image of a round sprite is hit inside its ellipse only.
    bool Raycast(Vector2 screen) const override;
    // Names a round sprite; the game does, for the sprites it draws round.
    static void SetRound(std::string_view sprite);
};
