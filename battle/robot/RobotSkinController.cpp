/*
 * Overwrites the texture and tiling of a skin slot that already exists on each child mesh's
 * material, so a second call simply replaces the earlier picture.
 */
#include "RobotSkinController.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

namespace GamePlay {

void RobotSkinController::ChangeSkin(const std::optional<std::string>& skinTexture) {
    Debug::Log("Change skin - {}", gameObject()->name());
    if (!skinTexture) return;
    for (MeshRenderer* mesh : gameObject()->GetComponentsInChildren<MeshRenderer>(true)) {
        // Looked up with find, since indexing could add the slot to a material that has none.
        auto slot = mesh->material.textures.find(Material::kSkinSlot);
        if (slot == mesh->material.textures.end()) continue;
        slot->second.texture = *skinTexture;
        slot->second.tiling = Vector2(Material::kSkinTiling, Material::kSkinTiling);
    }
}

}  // namespace GamePlay
