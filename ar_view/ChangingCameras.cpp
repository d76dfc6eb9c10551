/*
 * Chooses between the AR and the ordinary camera set when the map manager's switchCameras event
 * fires. Awake prepares the AR camera and subscribes. Changing then toggles the objects, publishes
 * the active transform in the static CurrentCam and copies it to the player controllers. OnDestroy
 * ends the subscription.
 */
#include "ChangingCameras.h"

#include "battle/match/GameInfo.h"
#include "battle/match/MapManager.h"
#include "battle/player/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/RenderSettings.h"
#include "platform/services/ArKit.h"

void ChangingCameras::Awake() {
    if (GamePlay::GameInfo::IsAr() && arCamera) {
        auto* behaviour = arCamera->GetComponent<ArCameraBehaviour>();
        if (!behaviour) behaviour = arCamera->AddComponent<ArCameraBehaviour>();
        behaviour->SetEnabled(true);
    }
    // Looked up once: without a map manager at this moment nothing is subscribed.
    mapManager_ = FindObjectOfType<GamePlay::MapManager>();
    if (mapManager_) mapManager_->switchCameras.Add({this, &ChangingCameras::Changing});
}

void ChangingCameras::OnDestroy() {
    if (mapManager_) mapManager_->switchCameras.Remove({this, &ChangingCameras::Changing});
    mapManager_.reset();
    // CurrentCam is shared by all instances, so it is cleared only while it points at one of this
    // object's cameras; another instance's choice survives.
    const bool ours = (arCamera && CurrentCam == &arCamera->transform()) ||
                      (mainCamera && CurrentCam == &mainCamera->transform());
    if (ours) CurrentCam = nullptr;
}

void ChangingCameras::Changing() {
    const bool isAr = GamePlay::GameInfo::IsAr();
    Debug::Log("Change camera - {}", isAr ? "True" : "False");
    if (arCamera) arCamera->SetActive(isAr);
    if (planeFinder) planeFinder->SetActive(isAr);
    if (mainCamera) mainCamera->SetActive(!isAr);
    GameObject* current = isAr ? arCamera : mainCamera;
    CurrentCam = current ? &current->transform() : nullptr;
    if (isAr) RenderSettings::current().fog = false;

    if (auto* imageTarget = FindObjectOfType<ImageTargetBehaviour>()) {
        Transform* target = imageTarget->transform();
        // Multiplies the scale the target has now, so the factor compounds: 1 becomes 5, and a
        // second call makes it 25.
        target->SetLocalScale(target->localScale() * kImageTargetScale);
        if (auto* collider = imageTarget->GetComponentInChildren<Collider>(true))
            collider->SetIsTrigger(true);
    }
    // Must follow the assignment of CurrentCam above, since each controller gets a copy of the
    // pointer.
    for (auto* player : GameObject::FindObjectsOfType<GamePlay::PlayerController>(true))
        player->currentCamera = CurrentCam;
}
