/*
 * Swaps the robot model on the turntable and paints it. SearchAndDisplayCurrentRobot picks an id
 * from the profile and passes it to DisplayRobotModelOnScene, which clones the template, strips it
 * to its meshes, places it under the spawn point and ends by calling DisplaySkinOnSceneRobot. The
 * last two are linked by robotModelOnScene: it must be set before a skin can be applied, and the
 * painting is skipped while it is null.
 */
#include "MachinesSpawnerController.h"

#include "MainController.h"

#include "battle/content/Content.h"
#include "battle/content/RobotTemplates.h"

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Template.h"
#include "platform/core/Transform.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "profile/GP.h"
#include "profile/PlayerInfoManager.h"

#include <vector>

namespace {

constexpr std::string_view kFirstRobot = "UNIT_0";

// The item of robot `id` among the player's items, or null.
const PlayerItemData* ItemOf(const ClientInfoData& info, std::string_view id) {
    // The result points into the profile's own list, so it must not be kept past a change to that
    // list. With duplicates the first match wins.
    for (const PlayerItemData& item : info.player_items)
        if (item.item_type_s == id) return &item;
    return nullptr;
}

// Each part of the model is an object with a layer of its own, so the whole tree is walked.
void PutOnLayer(GameObject& object, int layer) {
    object.SetLayer(layer);
    Transform& t = object.transform();
    for (int i = 0; i < t.childCount(); ++i) PutOnLayer(*t.GetChild(i)->gameObject(), layer);
}

// The battle's effects (dirt, shots, the shield, the vision cone) are parts of the model that its robot
// class hides until they play; on the turntable nothing plays them.
void HideEffects(GameObject& robot, std::string_view id) {
    // The part paths belong to the battle content, so the robot whose template name equals the id
    // has to be found first; an id with no match hides nothing. Empty paths and parts absent from
    // the model are skipped.
    for (const auto& model : GamePlay::GetLoadedContent().robots) {
        if (GamePlay::RobotTemplates::TemplateName(GamePlay::RobotTemplateKind::Unit,
                                                   model->values.robotId) != id)
            continue;
        const GamePlay::RobotPartPaths& parts = model->parts;
        std::vector<std::string> effects{parts.shootEffect, parts.accelerationEffect, parts.immortalEffect,
                                         parts.visionCone};
        effects.insert(effects.end(), parts.dirtEffectMeshes.begin(), parts.dirtEffectMeshes.end());
        for (const std::string& path : effects)
            if (Transform* part = path.empty() ? nullptr : robot.transform().Find(path))
                part->gameObject()->SetActive(false);
        return;
    }
}

}  // namespace

void MachinesSpawnerController::Start() {
    if (MainController* main = MainController::registered())
        main->machinesSpawnerControllerInstantiate.Invoke();
}

void MachinesSpawnerController::SearchAndDisplayCurrentRobot() {
    std::string id(kFirstRobot);
    PlayerInfoManager* store = PlayerInfoManager::inst();
    if (store->clientInfoData && store->clientInfoData->player_info) {
        const int32_t active = store->clientInfoData->player_info->active_unit;
        for (const PlayerItemData& item : store->clientInfoData->player_items)
            if (item._id == active) {
                id = item.item_type_s;
                break;
            }
    }
    DisplayRobotModelOnScene(id);
}

bool MachinesSpawnerController::DisplayRobotModelOnScene(const std::string& id) {
    spawnPoint = GameObject::FindWithTag(kSpawnTag);
    if (!spawnPoint) {
        Debug::LogError("Method: 'DisplayRobotModelOnScene', Message: 'cannot find object with tag - {}'",
                        kSpawnTag);
        return false;
    }
    // Models are collected by tag, so one that robotModelOnScene does not point to goes too. This
    // happens before the template lookup: an unknown id leaves the turntable empty, and clearing
    // the pointer keeps later skin calls off the destroyed model.
    for (GameObject* shown : GameObject::FindGameObjectsWithTag(kSceneRobotTag)) Object::Destroy(shown);
    robotModelOnScene = nullptr;
    const Template* model = Resources::Load("Robots/" + id);
    if (!model) {
        Debug::LogError("Method: 'DisplayRobotModelOnScene', Message: 'no robot template - {}'", id);
        return false;
    }
    // Built under an inactive holder, so that none of the battle robot's parts wakes; everything but
    // the look is taken off before the model is shown.
    GameObject* holder = GameObject::Create("RobotModelHolder");
    holder->SetActive(false);
    GameObject* robot = Object::Instantiate(*model, &holder->transform());
    for (Component* part : robot->GetComponentsInChildren<Component>(true))
        if (!dynamic_cast<MeshRenderer*>(part)) Object::DestroyImmediate(part);
    // The robot leaves the holder before the holder is destroyed, or it would go with it. The pose
    // is reset after that, because it is relative to the new parent.
    robot->transform().SetParent(&spawnPoint->transform(), false);
    Object::DestroyImmediate(holder);
    robot->transform().SetLocalPosition(Vector3::zero());
    robot->transform().SetLocalRotation(Quaternion::identity());
    robot->transform().SetLocalScale(Vector3::one());
    HideEffects(*robot, id);
    // The tag is how the next call finds this model to remove it.
    robot->SetTag(std::string(kSceneRobotTag));
    PutOnLayer(*robot, GP::layerClosePlaneNumber);
    robot->SetActive(true);
    robotModelOnScene = robot;
    robotId = id;
    int skin = 0;
    PlayerInfoManager* store = PlayerInfoManager::inst();
    if (store->clientInfoData)
        if (const PlayerItemData* item = ItemOf(*store->clientInfoData, id)) skin = item->active_variation;
    DisplaySkinOnSceneRobot(skin);
    return true;
}

void MachinesSpawnerController::DisplaySkinOnSceneRobot(int skin) {
    skinCount = skin;
    if (!robotModelOnScene) return;
    const std::vector<std::string>& skins = PlayerInfoManager::inst()->robotSkins;
    // Index 0 and anything outside the list mean unpainted. With 4 entries in robotSkins, 1 to 3
    // paint the model, while 0, 4 and -1 clear the slot's picture and put the tiling back to 1.
    const bool painted = skin > 0 && skin < static_cast<int>(skins.size());
    for (MeshRenderer* mesh : robotModelOnScene->GetComponentsInChildren<MeshRenderer>(true)) {
        auto slot = mesh->material.textures.find(Material::kSkinSlot);
        if (slot == mesh->material.textures.end()) continue;
        slot->second.texture = painted ? skins[static_cast<size_t>(skin)] : std::string();
        const float tiling = painted ? Material::kSkinTiling : 1;
        slot->second.tiling = Vector2(tiling, tiling);
    }
}
