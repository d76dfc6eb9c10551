/*
 * Keeps sprite recipes in one name-keyed map that Register fills and Find reads, and builds the
 * default slider thumb on first request.
 */
#include "UiSprites.h"

#include <map>

namespace {

// Built on the first call, so it is ready even for registrations made by static initialisers
// elsewhere.
std::map<std::string, SpriteRecipe, std::less<>>& Recipes() {
    static std::map<std::string, SpriteRecipe, std::less<>> recipes;
    return recipes;
}

}  // namespace

void UiSprites::Register(std::string name, SpriteRecipe recipe) {
    Recipes()[std::move(name)] = std::move(recipe);
}

// The pointer outlives later additions, as map nodes don't move.
const SpriteRecipe* UiSprites::Find(std::string_view name) {
    auto it = Recipes().find(name);
    return it == Recipes().end() ? nullptr : &it->second;
}

const SpriteRecipe& UiSprites::Thumb() {
    using Kind = SpriteShape::Kind;
    static const SpriteRecipe thumb = [] {
        SpriteRecipe r;
        r.radialFill = SpriteRecipe::RadialFill::Ellipse;
        r.shapes.push_back({.kind = Kind::Ellipse, .tint = {.brightness = 0.7f}});
        // Inset by 8% on each side, it leaves the darker ellipse showing as a rim.
        r.shapes.push_back(
            {.kind = Kind::Ellipse, .left = 0.08f, .top = 0.08f, .right = 0.08f, .bottom = 0.08f});
        r.shapes.push_back({.kind = Kind::Ellipse,
                            .left = 0.25f,
                            .top = 0.18f,
                            .right = 0.4f,
                            .bottom = 0.5f,
                            .tint = {.fixed = Color(1, 1, 1, 0.35f)}});
        return r;
    }();
    return thumb;
}
