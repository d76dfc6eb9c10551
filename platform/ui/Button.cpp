/*
 * Pointer clicks and direct calls to Click pass the same IsInteractable check before onClick runs.
 */
#include "Button.h"

void Button::Click() {
    if (IsInteractable()) onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& data) {
    (void)data;
    Click();
}
