#pragma once
// What a mesh is drawn with: a colour, named texture slots and named vector properties. A robot's
// material is skin-able: the skin picture goes into the slot "_MainTex_2", tiled 5 x 5 over the part.
#include "platform/math/Color.h"
#include "platform/math/Vector.h"

#include <glm/vec4.hpp>

#include <map>
#include <string>
#include <string_view>

struct TextureSlot {
    std::string texture;   // name of the picture; empty: nothing drawn in this slot
    Vector2 tiling{1, 1};  // repetitions across the surface
};

struct Material {
    static constexpr std::string_view kSkinSlot = "_MainTex_2";
    static constexpr float kSkinTiling = 5;

    std::string name;
    Color color = Color::white();
    std::map<std::string, TextureSlot, std::less<>> textures;
    std::map<std::string, glm::vec4, std::less<>> vectors;

    // A material of `color` with an empty skin slot, ready for ChangeSkin.
    static Material Skinnable(std::string name, Color color);

    bool HasTexture(std::string_view slot) const { return textures.find(slot) != textures.end(); }
    // The slot's picture, or "" when the slot is missing or empty.
    std::string GetTexture(std::string_view slot) const;
    // Sets the picture of a slot; a new slot gets a tiling of 1 x 1.
    void SetTexture(std::string_view slot, std::string texture);
    bool HasVector(std::string_view property) const { return vectors.find(property) != vectors.end(); }
    // The vector property, or zero when it is missing.
    glm::vec4 GetVector(std::string_view property) const;
    void SetVector(std::string_view property, glm::vec4 value);
    // The vector property to read and write in place; a missing one is added as zero.
    glm::vec4& Vector(std::string_view property);
};
