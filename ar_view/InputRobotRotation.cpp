#include "InputRobotRotation.h"

#include "battle/match/GameInfo.h"
#include "battle/player/PlayerController.h"
#include "platform/core/GameObject.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/ui/VirtualInput.h"

#include <cmath>

namespace {
// A stick held past a whole turn of the aim wraps by one: the same aim, in bounded numbers.
constexpr float kWrap = 360.0f * 6;
}  // namespace

void InputRobotRotation::Start() {
    rightDownPoint = Vector2(static_cast<float>(Screen::width()), 0);
    if (GamePlay::GameInfo::IsAr()) {
        gameObject()->SetActive(false);
        return;
    }
    if (!playerController) playerController = FindObjectOfType<GamePlay::PlayerController>();
}

void InputRobotRotation::OnPointerDown(PointerEventData& data) {
    // The corner of the screen as it is now: a window may have been resized since the start.
    rightDownPoint = Vector2(static_cast<float>(Screen::width()), 0);
    pointerId_ = data.pointerId;
    stickTurning_ = false;
    startVector = data.position - rightDownPoint;
    RotateY = 0;
}

void InputRobotRotation::OnDrag(PointerEventData& data) {
    if (data.pointerId != pointerId_) return;
    RotateY = Vector2::SignedAngle(data.position - rightDownPoint, startVector);
}

void InputRobotRotation::OnPointerUp(PointerEventData& data) {
    if (data.pointerId != pointerId_) return;
    pointerId_ = -1;
    RotateY = 0;
}

void InputRobotRotation::OnDisable() {
    pointerId_ = -1;
    stickTurning_ = false;
    RotateY = 0;
}

void InputRobotRotation::Update() {
    if (held()) return;
    const float stick = VirtualInput::GetAxis(kTurretAxis);
    if (std::abs(stick) > kTurretXDeadZone) {
        // The controller sees one frame of 0 between the dial and the stick, so that the stick turns
        // from where the turret points now.
        if (!stickTurning_ && !zeroHanded_) return;
        stickTurning_ = true;
        RotateY += stick * kTurretXRate * Time::deltaTime();
        if (RotateY > kWrap / 2) RotateY -= kWrap;
        if (RotateY < -kWrap / 2) RotateY += kWrap;
    } else if (stickTurning_) {
        stickTurning_ = false;
        RotateY = 0;
    }
}

void InputRobotRotation::LateUpdate() {
    if (playerController) {
        playerController->dialFrame = Time::frameCount();
        playerController->UpdateRotationY(RotateY);
    }
    zeroHanded_ = RotateY == 0;
}
