/*
 * Turns pointer presses into VirtualInput button states, with held_ pairing each down with a
 * single up.
 */
#include "VirtualButton.h"

#include "VirtualInput.h"

void VirtualButton::Release() {
    if (!held_) return;
    held_ = false;
    VirtualInput::SetButtonUp(buttonName);
}

void VirtualButton::OnPointerDown(PointerEventData& data) {
    if (held_) return;  // a second finger on a held button changes nothing
    held_ = true;
    pointerId_ = data.pointerId;
    VirtualInput::SetButtonDown(buttonName);
}

void VirtualButton::OnPointerUp(PointerEventData& data) {
    // Other fingers lifting off leave the button held.
    if (data.pointerId == pointerId_) Release();
}

void VirtualButton::OnDisable() { Release(); }
