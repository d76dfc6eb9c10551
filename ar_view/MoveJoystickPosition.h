#pragma once
// The movement stick's touch area: a press anywhere on it brings the stick under the finger, and the
// drag and the release that follow go to the stick. Switched off in AR battles.
#include "platform/core/Component.h"
#include "platform/ui/PointerEvents.h"

class Joystick;

class MoveJoystickPosition : public Component,
                             public IPointerDownHandler,
                             public IPointerUpHandler,
                             public IDragHandler {
public:
    Joystick* joystick = nullptr;

    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;

protected:
    void Start() override;
};
