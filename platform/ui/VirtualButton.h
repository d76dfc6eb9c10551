#pragma once
// An on-screen button that holds a VirtualInput button while pressed (the battle's shoot, rocket and
// acceleration buttons): down sets it down, up (or disabling) releases it.
#include "PointerEvents.h"
#include "platform/core/Component.h"

#include <string>

class VirtualButton : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    std::string buttonName;

    bool isHeld() const { return held_; }
    // Releases the button if held (a game lets go of a fire button when its weapon is empty).
    void Release();

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;

protected:
    void OnDisable() override;

private:
    bool held_ = false;
    int pointerId_ = 0;
};
