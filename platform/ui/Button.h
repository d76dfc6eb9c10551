#pragma once
// A pressable button: a click (an up over it after a down on it) or Click() runs onClick.
#include "Selectable.h"
#include "platform/core/Delegate.h"

class Button : public Selectable, public IPointerClickHandler {
public:
    Event<> onClick;

    // Invokes onClick when the button is interactable, enabled and active in the hierarchy.
    void Click();

    void OnPointerClick(PointerEventData& data) override;
};
