/*
 * Hit-tests images, using an ellipse for sprites whose names are in a set shared by the whole
 * program.
 */
#include "Image.h"

#include "RectTransform.h"

#include <set>

namespace {

std::set<std::string, std::less<>>& RoundSprites() {
    static std::set<std::string, std::less<>> names;
    return names;
}

}  // namespace

void Image::SetRound(std::string_view name) { RoundSprites().emplace(name); }

bool Image::Raycast(Vector2 screen) const {
    if (!RoundSprites().contains(sprite)) return Graphic::Raycast(screen);
    Rect r = ScreenRect();
    if (r.width <= 0 || r.height <= 0) return false;
    Vector2 c = r.center();
    // Offsets become fractions of the half size: in a 100 x 50 rect, (40, 20) from the centre
    // gives 0.64 + 0.64 = 1.28, a miss.
    float dx = (screen.x - c.x) / (r.width * 0.5f), dy = (screen.y - c.y) / (r.height * 0.5f);
    return dx * dx + dy * dy <= 1.0f;
}
