/*
 * Shows and turns an arrow toward the local robot while it is reported out of view. Two events
 * feed it: one supplies the robot once, the other keeps isVisible current. LateUpdate combines
 * both and computes the arrow's angle from the floor point at the centre of the view. Outside AR
 * the component disables itself when the robot first appears, which stops LateUpdate.
 */
#include "PlayerFinder.h"

#include "battle/match/EventManager.h"
#include "battle/match/GameInfo.h"
#include "battle/match/GamePlayManager.h"
#include "battle/robot/RobotBehaviour.h"

#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/math/Quaternion.h"
#include "platform/physics/Physics.h"

namespace GamePlay {

void PlayerFinder::Build() { GameObject::Create("PlayerFinder")->AddComponent<PlayerFinder>(); }

void PlayerFinder::Awake() {
    if (!searcher) searcher = GameObject::Create("Searcher", transform());
    searcher->SetActive(false);
    EventManager::StartListening(EventManagerDataBase::b_LocalPlayerRobotEnabled, this,
                                 &PlayerFinder::OnLocalPlayerRobotEnabled);
    EventManager::StartListening(EventManagerDataBase::b_RenderPlayer, this, &PlayerFinder::OnRenderPlayer);
    listeningEnabled_ = listeningRender_ = true;
}

void PlayerFinder::OnDestroy() {
    if (listeningEnabled_)
        EventManager::StopListening(EventManagerDataBase::b_LocalPlayerRobotEnabled, this,
                                    &PlayerFinder::OnLocalPlayerRobotEnabled);
    if (listeningRender_)
        EventManager::StopListening(EventManagerDataBase::b_RenderPlayer, this,
                                    &PlayerFinder::OnRenderPlayer);
    listeningEnabled_ = listeningRender_ = false;
}

// Handles one enabling only: it unsubscribes itself and clears the flag, so that OnDestroy does
// not unsubscribe again. The robot found here is kept for the rest of the finder's life.
void PlayerFinder::OnLocalPlayerRobotEnabled(bool value) {
    if (!value) return;
    if (!GameInfo::IsAr()) SetEnabled(false);
    EventManager::StopListening(EventManagerDataBase::b_LocalPlayerRobotEnabled, this,
                                &PlayerFinder::OnLocalPlayerRobotEnabled);
    listeningEnabled_ = false;
    if (GamePlayManager* match = GamePlayManager::Instance()) player = match->GetPlayerRobot();
}

void PlayerFinder::OnRenderPlayer(bool visible) {
    isVisible = visible;
    // The enabled check matters because the event still arrives after the finder has switched
    // itself off in 3D.
    if (enabled() && searcher) searcher->SetActive(!visible && player);
}

void PlayerFinder::LateUpdate() {
    // isVisible starts false, so the arrow appears as soon as the robot is known, until the first
    // report that it is in view.
    if (!player || isVisible || !searcher) return;
    searcher->SetActive(true);
    GameObject* camera = GameObject::FindWithTag("MainCamera");
    if (!camera) return;
    // The screen centre is straight along the camera's view.
    RaycastHit hit;
    const Transform& view = camera->transform();
    // When the view misses the floor within the ray's length, the arrow stays shown with its last
    // rotation.
    if (!Physics::Raycast(view.position(), view.forward(), hit, kRayLength, LayerMask::GetMask({"Floor"})))
        return;
    // The angle runs from the world's forward axis to the direction from the floor point to the
    // robot. Measuring about the down axis flips the sign to suit a screen rotation about z: a
    // robot toward +x gives -90, a quarter turn clockwise.
    const float angle =
        Vector3::SignedAngle(Vector3::forward(), player->GetPosition() - hit.point, Vector3::down());
    searcher->transform().SetRotation(Quaternion::Euler(0, 0, angle));
}

}  // namespace GamePlay
