#pragma once
// A value between minValue and maxValue set by pressing or dragging along the slider's rect. It places
// the optional fill rect (anchored from the start to the value) and handle rect (anchored at the value);
// without either, the painter draws a plain track, fill and knob.
#include "RectTransform.h"
#include "Selectable.h"
#include "platform/core/Delegate.h"

class Slider : public Selectable, public IDragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    Direction direction = Direction::LeftToRight;
    RectTransform* fillRect = nullptr;
    RectTransform* handleRect = nullptr;
    Event<float> onValueChanged;

    float value() const { return value_; }
    // Clamps (and rounds with wholeNumbers); onValueChanged runs when the value changes.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    float normalizedValue() const;
    void SetNormalizedValue(float t);

    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;

protected:
    void OnEnable() override;

private:
    void Set(float value, bool notify);
    void SetFromScreen(Vector2 screen);
    void UpdateVisuals();

    float value_ = 0.0f;
};
