/*
 * Tracks one press at a time and colours the target graphic to match. The tint is refreshed on
 * press, release and enabling, and again in LateUpdate, because the pointer can slide off the
 * object or a public field can change without a call here.
 */
#include "Selectable.h"

#include "EventSystem.h"
#include "platform/core/GameObject.h"

bool Selectable::IsInteractable() const {
    return interactable && enabled() && !destroyed() && gameObject()->activeInHierarchy();
}

bool Selectable::isPressed() const {
    return held_ && IsInteractable() && EventSystem::IsPointerOver(pointerId_, *gameObject());
}

Graphic* Selectable::target() const { return targetGraphic ? targetGraphic : GetComponent<Graphic>(); }

void Selectable::OnPointerDown(PointerEventData& data) {
    if (!IsInteractable() || held_) return;
    held_ = true;
    pointerId_ = data.pointerId;
    RefreshTint();
}

void Selectable::OnPointerUp(PointerEventData& data) {
    if (!held_ || data.pointerId != pointerId_) return;
    held_ = false;
    RefreshTint();
}

void Selectable::OnEnable() { RefreshTint(); }

void Selectable::OnDisable() {
    // The EventSystem skips disabled components, so the up event may not arrive; the press is
    // dropped here.
    held_ = false;
    if (Graphic* g = tinted_.get()) g->SetTint(Color::white());
    tinted_.reset();
}

void Selectable::LateUpdate() { RefreshTint(); }

void Selectable::RefreshTint() {
    Graphic* g = target();
    // Without this a replaced target would keep its last tint.
    if (Graphic* old = tinted_.get(); old && old != g) old->SetTint(Color::white());
    tinted_ = g;
    if (!g) return;
    if (!interactable) {
        g->SetTint(disabledColor);
    } else {
        g->SetTint(isPressed() ? pressedColor : normalColor);
    }
}
