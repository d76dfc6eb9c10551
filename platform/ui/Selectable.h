#pragma once
// Base of the controls a pointer presses: it tints its target graphic by state (normal, pressed while
// held with the pointer over it, disabled while not interactable).
#include "Graphic.h"
#include "PointerEvents.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
public:
    bool interactable = true;
    Graphic* targetGraphic = nullptr;  // null: the Graphic on this object
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    bool isPressed() const;
    // Interactable, enabled and active in the hierarchy.
    bool IsInteractable() const;

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    // Applies the state's tint to the target graphic now.
    void RefreshTint();
    Graphic* target() const;

private:
    bool held_ = false;
    int pointerId_ = 0;
    Ref<Graphic> tinted_;  // the graphic last tinted, restored when the target changes
};
