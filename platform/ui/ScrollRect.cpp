/*
 * Scrolling changes the content's anchoredPosition, and the position is read back from the canvas
 * rects, so no separate scroll offset is stored. Drag and wheel input go through MoveBy and then
 * Clamp, while the normalized setters work out a target edge and call MoveBy alone. Clamp runs
 * again in LateUpdate, which catches size changes made elsewhere.
 */
#include "ScrollRect.h"

#include "Canvas.h"
#include "platform/core/GameObject.h"

#include <algorithm>

Rect ScrollRect::ViewRect() const {
    return RectTransform::WorldRectOf(viewport ? *viewport->gameObject() : *gameObject());
}

void ScrollRect::MoveBy(Vector2 canvasDelta) {
    if (!content) return;
    Vector2 scale = RectTransform::ParentScaleOf(*content->gameObject());
    // anchoredPosition is scaled by the content's parents, so 30 canvas units under a scale of 2
    // change it by 15. A zero scale leaves the axis alone.
    if (scale.x != 0) content->anchoredPosition.x += canvasDelta.x / scale.x;
    if (scale.y != 0) content->anchoredPosition.y += canvasDelta.y / scale.y;
}

void ScrollRect::Clamp() {
    if (!content) return;
    Rect v = ViewRect();
    Rect c = content->WorldRect();
    Vector2 move;
    if (vertical) {
        float overflow = c.height - v.height;
        float top = c.y + c.height, viewTop = v.y + v.height;
        // The content's top may rise above the view's top by at most the overflow; short content sits at the
        // top.
        float target = std::clamp(top, viewTop, viewTop + std::max(0.0f, overflow));
        // For a view from 0 to 100 and content 250 high, the top may lie between 100 and 250; a
        // top at 80 moves up by 20.
        move.y = target - top;
    }
    if (horizontal) {
        float overflow = c.width - v.width;
        // The left edge may lie left of the view's by at most the overflow; narrower content is
        // held at the view's left.
        float target = std::clamp(c.x, v.x - std::max(0.0f, overflow), v.x);
        move.x = target - c.x;
    }
    if (move.x != 0 || move.y != 0) MoveBy(move);
}

float ScrollRect::normalizedPosition() const {
    if (!content) return 1.0f;
    Rect v = ViewRect(), c = content->WorldRect();
    float overflow = c.height - v.height;
    // Content that fits counts as showing its top, which also avoids dividing by zero.
    if (overflow <= 0) return 1.0f;
    return std::clamp(1.0f - ((c.y + c.height) - (v.y + v.height)) / overflow, 0.0f, 1.0f);
}

void ScrollRect::SetNormalizedPosition(float value) {
    if (!content) return;
    Rect v = ViewRect(), c = content->WorldRect();
    float overflow = std::max(0.0f, c.height - v.height);
    // With the view's top at 100 and an overflow of 150, a value of 1 puts the content's top at
    // 100, 0.5 at 175 and 0 at 250.
    float targetTop = v.y + v.height + (1.0f - std::clamp(value, 0.0f, 1.0f)) * overflow;
    MoveBy({0, targetTop - (c.y + c.height)});
}

float ScrollRect::horizontalNormalizedPosition() const {
    if (!content) return 0.0f;
    Rect v = ViewRect(), c = content->WorldRect();
    float overflow = c.width - v.width;
    if (overflow <= 0) return 0.0f;
    return std::clamp((v.x - c.x) / overflow, 0.0f, 1.0f);
}

void ScrollRect::SetHorizontalNormalizedPosition(float value) {
    if (!content) return;
    Rect v = ViewRect(), c = content->WorldRect();
    float overflow = std::max(0.0f, c.width - v.width);
    MoveBy({(v.x - std::clamp(value, 0.0f, 1.0f) * overflow) - c.x, 0});
}

void ScrollRect::OnBeginDrag(PointerEventData& data) { (void)data; }

void ScrollRect::OnDrag(PointerEventData& data) {
    Canvas* canvas = content ? content->canvas() : nullptr;
    if (!canvas) return;
    // Pointer deltas are screen pixels, while MoveBy takes canvas units.
    Vector2 d = canvas->ScreenToCanvas(data.delta);
    MoveBy({horizontal ? d.x : 0.0f, vertical ? d.y : 0.0f});
    Clamp();
}

void ScrollRect::OnEndDrag(PointerEventData& data) { (void)data; }

void ScrollRect::OnScroll(PointerEventData& data) {
    // Turning the wheel away from the user shows what lies above (or, in a horizontal list, to the left).
    float step = data.scrollDelta * scrollSensitivity;
    // With both axes on, the wheel moves the vertical one.
    if (vertical) {
        MoveBy({0, -step});
    } else if (horizontal) {
        MoveBy({step, 0});
    }
    Clamp();
}

void ScrollRect::LateUpdate() { Clamp(); }
