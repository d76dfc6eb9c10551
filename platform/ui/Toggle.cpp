/*
 * Clicks and calls alike go through Set, which stores the state and updates the check mark before
 * a listener runs, so listeners see the new state.
 */
#include "Toggle.h"

void Toggle::SetIsOn(bool on) { Set(on, true); }

void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::OnPointerClick(PointerEventData& data) {
    (void)data;
    if (IsInteractable()) Set(!isOn_, true);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Toggle::Set(bool on, bool notify) {
    bool changed = on != isOn_;
    isOn_ = on;
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(isOn_);
}

void Toggle::UpdateVisuals() {
    if (graphic) graphic->SetEnabled(isOn_);
}
