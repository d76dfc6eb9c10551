/*
 * Carries the local player's input to one robot, bound by Initial. Update polls the buttons and
 * the stick and passes them to the abilities manager and the robot. The turret has two separate
 * routes: UpdateRotationY outside AR, and TouchAiming from LateUpdate in AR. Each route first
 * checks RobotAlive, because the robot can be destroyed while this component still holds its
 * pointer.
 */
#include "PlayerController.h"

#include "battle/abilities/RobotsAbilitiesManager.h"
#include "battle/match/EventManager.h"
#include "battle/match/GameInfo.h"

#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/physics/Physics.h"
#include "platform/ui/TouchSource.h"
#include "platform/ui/VirtualInput.h"

namespace GamePlay {

void PlayerController::Awake() {
    SetEnabled(false);
    EventManager::StartListening(EventManagerDataBase::LeaveGameScene, this,
                                 &PlayerController::OnLeaveGameScene);
    EventManager::StartListening(EventManagerDataBase::b_LocalPlayerRobotEnabled, this,
                                 &PlayerController::OnLocalPlayerRobotEnabled);
}

void PlayerController::Start() { abilitiesManager = RobotsAbilitiesManager::Instance(); }

void PlayerController::OnDestroy() {
    EventManager::StopListening(EventManagerDataBase::LeaveGameScene, this,
                                &PlayerController::OnLeaveGameScene);
    EventManager::StopListening(EventManagerDataBase::b_LocalPlayerRobotEnabled, this,
                                &PlayerController::OnLocalPlayerRobotEnabled);
}

void PlayerController::OnLocalPlayerRobotEnabled(bool enabled) {
    // A held button must not keep firing after a respawn.
    if (enabled) VirtualInput::SetButtonUp("Shoot");
}

// Clearing the robot is enough to stop input: the next Update finds none and disables the
// component.
void PlayerController::OnLeaveGameScene() {
    robotController = nullptr;
    robotGuard_.reset();
}

void PlayerController::Initial(IRobotController* robot, int localPlayerId) {
    robotController = robot;
    // The interface pointer cannot tell that its object is gone, so the same object is also held
    // as a Component. If the cast gives null, RobotAlive is false and the next Update drops the
    // robot.
    robotGuard_ = dynamic_cast<Component*>(robot);
    playerId = localPlayerId;
    SetEnabled(true);
    isAr = GameInfo::IsAr();
}

bool PlayerController::RobotAlive() const { return robotController && robotGuard_; }

float PlayerController::CameraYaw() const { return currentCamera ? currentCamera->yaw() : 0.0f; }

void PlayerController::Update() {
    if (!RobotAlive()) {
        robotController = nullptr;
        SetEnabled(false);
        return;
    }
    // An inactive robot stays bound, so input resumes when it is active again; until then MoveAxis
    // keeps its last reading.
    if (!robotController->IsActive()) return;
    if (abilitiesManager) {
        IRobotAbilities* abilities = robotController->GetRobotAbilities();
        if (VirtualInput::GetButton("Shoot")) abilitiesManager->Shooting(abilities);
        if (VirtualInput::GetButtonDown("Fire2")) abilitiesManager->UseRocket(abilities);
        if (VirtualInput::GetButtonDown("Jump")) abilitiesManager->UseAccelerate(abilities);
    }
    MoveAxis =
        Vector2(VirtualInput::GetAxis("HorizontalPosition"), VirtualInput::GetAxis("VerticalPosition"));
    robotController->UpdateMoveController(MoveAxis, CameraYaw());
    // The rotation axes belong to the turret drag; the stick does not use them.
    static_cast<void>(VirtualInput::GetAxis("HorizontalRotation"));
    static_cast<void>(VirtualInput::GetAxis("VerticalRotation"));
}

void PlayerController::UpdateRotationY(float rotateY) {
    // With the default divisor of 6, a drag value of 30 reaches the robot as 5.
    if (RobotAlive() && !isAr)
        robotController->UpdateRotateController(rotateY / rotateYCoefficient, false, 1);
}

void PlayerController::LateUpdate() {
    if (isAr && RobotAlive()) TouchAiming();
}

// Follows one finger by its id, since its index can change between frames. The finger is adopted
// when it begins as the newest touch, and released when it ends, disappears or lies over a
// control.
void PlayerController::TouchAiming() {
    ITouchSource* touches = ITouchSource::Current();
    const int count = touches ? touches->touchCount() : 0;
    if (count > 0) {
        const Touch latest = touches->GetTouch(count - 1);
        // A second finger never takes over from the first.
        if (latest.phase == TouchPhase::Began && touchId == -1) touchId = latest.fingerId;
        // No finger is tracked, so the robot gets no new aim although the screen is touched.
        if (touchId == -1) return;
        const Touch* tracked = nullptr;
        // Declared outside the loop because tracked points to it after the loop ends.
        Touch found;
        for (int i = 0; i < count; ++i) {
            found = touches->GetTouch(i);
            if (found.fingerId == touchId) {
                tracked = &found;
                break;
            }
        }
        if (!tracked || touches->IsPointerOverControl(touchId)) {
            touchId = -1;
            return;
        }
        Vector3 origin, direction;
        RaycastHit hit;
        // When the ray misses the floor, currentArTarget keeps the last hit, so the turret holds
        // its aim.
        if (touches->ScreenPointToRay(tracked->position, origin, direction) &&
            Physics::Raycast(origin, direction, hit, kArRayLength, LayerMask::GetMask({"Floor"})))
            currentArTarget = hit.point;
        robotController->LookAtTargetAr(currentArTarget);
        if (tracked->phase == TouchPhase::Ended) touchId = -1;
        return;
    }
    // With no touches at all, or no touch source, the robot is given an empty target.
    currentArTarget.reset();
    robotController->LookAtTargetAr(currentArTarget);
}

}  // namespace GamePlay
