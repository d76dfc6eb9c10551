/*
 * Forwards touches on a larger area to the joystick, which does the moving and the axis writing.
 * Start has the stick record its resting place, then switches this area off in AR.
 */
#include "MoveJoystickPosition.h"

#include "Joystick.h"

#include "battle/match/GameInfo.h"
#include "platform/core/GameObject.h"

void MoveJoystickPosition::Start() {
    if (joystick) joystick->Initial();
    if (GamePlay::GameInfo::IsAr()) gameObject()->SetActive(false);
}

void MoveJoystickPosition::OnPointerDown(PointerEventData& data) {
    if (joystick) joystick->MoveTo(data.position);
}

void MoveJoystickPosition::OnDrag(PointerEventData& data) {
    if (joystick) joystick->OnDrag(data);
}

void MoveJoystickPosition::OnPointerUp(PointerEventData& data) {
    if (joystick) joystick->OnPointerUp(data);
}
