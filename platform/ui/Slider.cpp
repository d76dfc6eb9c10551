/*
 * Turns a pointer position into a value and the value into anchors. SetFromScreen finds the
 * fraction along the track and passes it through SetNormalizedValue to Set, where all changes of
 * the value meet. SetFromScreen and UpdateVisuals reverse the fraction for the same two directions
 * and must stay in step, or the handle would run against the pointer.
 */
#include "Slider.h"

#include "platform/core/GameObject.h"

#include <algorithm>
#include <cmath>

void Slider::SetValue(float value) { Set(value, true); }

void Slider::SetValueWithoutNotify(float value) { Set(value, false); }

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0.0f;
    return std::clamp((value_ - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) {
    SetValue(minValue + (maxValue - minValue) * std::clamp(t, 0.0f, 1.0f));
}

void Slider::OnPointerDown(PointerEventData& data) {
    Selectable::OnPointerDown(data);
    if (IsInteractable()) SetFromScreen(data.position);
}

void Slider::OnDrag(PointerEventData& data) {
    if (IsInteractable()) SetFromScreen(data.position);
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    // Applies limits assigned since the value was last set, and places the rects, without telling
    // listeners.
    Set(value_, false);
}

void Slider::Set(float value, bool notify) {
    // minValue may exceed maxValue, but std::clamp needs its bounds in order.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    float v = std::clamp(value, lo, hi);
    if (wholeNumbers) v = std::round(v);
    bool changed = v != value_;
    // Stored and drawn before the event, so a listener reading the slider sees the new value.
    value_ = v;
    UpdateVisuals();
    if (changed && notify) onValueChanged.Invoke(value_);
}

void Slider::SetFromScreen(Vector2 screen) {
    // The handle moves inside its parent (the slide area, inset by the knob's radius) when it has one.
    const GameObject* area = gameObject();
    if (handleRect && handleRect->transform()->parent() && handleRect->gameObject() != gameObject())
        area = handleRect->transform()->parent()->gameObject();
    Rect r = RectTransform::ScreenRectOf(*area);
    bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    float length = horizontal ? r.width : r.height;
    // An object on no canvas has an empty rect and ends here too.
    if (length <= 0) return;
    float t = horizontal ? (screen.x - r.x) / length : (screen.y - r.y) / length;
    t = std::clamp(t, 0.0f, 1.0f);
    // t was measured from the left or bottom, so in RightToLeft a pointer a quarter of the way
    // from the left gives 0.75.
    if (direction == Direction::RightToLeft || direction == Direction::TopToBottom) t = 1.0f - t;
    SetNormalizedValue(t);
}

void Slider::UpdateVisuals() {
    float t = normalizedValue();
    bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    bool reversed = direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    float at = reversed ? 1.0f - t : t;
    // At a fraction of 0.3, LeftToRight fills 0 to 0.3; RightToLeft has at = 0.7 and fills 0.7 to
    // 1.
    if (fillRect) {
        Vector2 lo{0, 0}, hi{1, 1};
        if (horizontal) {
            (reversed ? lo.x : hi.x) = at;
        } else {
            (reversed ? lo.y : hi.y) = at;
        }
        fillRect->anchorMin = lo;
        fillRect->anchorMax = hi;
    }
    if (handleRect) {
        // Equal anchors along the slide axis keep the handle's size fixed there; across it the
        // handle stretches with its parent.
        handleRect->anchorMin = horizontal ? Vector2{at, 0} : Vector2{0, at};
        handleRect->anchorMax = horizontal ? Vector2{at, 1} : Vector2{1, at};
    }
}
