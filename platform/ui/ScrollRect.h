#pragma once
// A scroll list: dragging (or the wheel over it) moves `content` inside the viewport, kept within its
// ends. Put a RectMask2D on the viewport so that what lies outside is neither drawn nor hit. Lay the
// content out from its top (pivot y = 1, anchored to the viewport's top) for a list that grows downwards.
#include "PointerEvents.h"
#include "RectMask2D.h"
#include "RectTransform.h"
#include "platform/core/Component.h"

class ScrollRect : public Component,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    RectTransform* content = nullptr;
    RectTransform* viewport = nullptr;  // null: this object's rect
    bool horizontal = false;
    bool vertical = true;
    float scrollSensitivity = 40.0f;  // canvas units per wheel step

    // Vertical position: 1 = the top of the content shown, 0 = its bottom.
    float normalizedPosition() const;
    void SetNormalizedPosition(float value);
    float horizontalNormalizedPosition() const;  // 0 = the left end, 1 = the right end
    void SetHorizontalNormalizedPosition(float value);

    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnScroll(PointerEventData& data) override;

    // Keeps the content inside its ends (after the content's size changed).
    void Clamp();

protected:
    void LateUpdate() override;

private:
    Rect ViewRect() const;
    void MoveBy(Vector2 canvasDelta);
};
