/*
 * Reads and writes a material's slots and properties by name. GetTexture and GetVector leave the
 * maps unchanged when a name is missing, while SetTexture and Vector add it.
 */
#include "Material.h"

Material Material::Skinnable(std::string name, Color color) {
    Material m;
    m.name = std::move(name);
    m.color = color;
    // The slot is made here for its tiling: SetTexture keeps the tiling of an existing slot but
    // gives a new one 1 x 1.
    m.textures.emplace(std::string(kSkinSlot), TextureSlot{"", Vector2(kSkinTiling, kSkinTiling)});
    return m;
}

std::string Material::GetTexture(std::string_view slot) const {
    auto it = textures.find(slot);
    return it == textures.end() ? std::string() : it->second.texture;
}

void Material::SetTexture(std::string_view slot, std::string texture) {
    auto it = textures.find(slot);
    if (it == textures.end()) it = textures.emplace(std::string(slot), TextureSlot{}).first;
    it->second.texture = std::move(texture);
}

glm::vec4 Material::GetVector(std::string_view property) const {
    auto it = vectors.find(property);
    return it == vectors.end() ? glm::vec4(0) : it->second;
}

void Material::SetVector(std::string_view property, glm::vec4 value) { Vector(property) = value; }

// The reference stays valid while other properties are added, because map nodes do not move.
glm::vec4& Material::Vector(std::string_view property) {
    auto it = vectors.find(property);
    if (it == vectors.end()) it = vectors.emplace(std::string(property), glm::vec4(0)).first;
    return it->second;
}
