#pragma once
// The layout of a UI object: a rectangle placed in its parent's rectangle by anchors, a pivot, an offset
// and a size. Canvas units throughout (the canvas maps them to pixels); origin bottom-left, y up.
//
// The anchors are fractions of the parent rect; with anchorMin == anchorMax the object has the fixed
// size sizeDelta, otherwise it stretches with the parent and sizeDelta is added to the stretched size.
// anchoredPosition is where the pivot sits relative to the anchor point (the point between the anchors
// weighted by the pivot). The object's Transform localScale (x, y) scales it about its pivot, with its
// children; its localPosition is not used. An object without a RectTransform under a canvas covers its
// parent's rect.
#include "platform/core/Component.h"
#include "platform/math/Vector.h"

class Canvas;
class GameObject;

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: the bottom-left corner

    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 size() const { return {width, height}; }
    bool operator==(const Rect&) const = default;
};

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;           // canvas units
    Vector2 sizeDelta{100.0f, 100.0f};  // canvas units

    // The rect relative to the pivot, unscaled (x = -pivot.x * width).
    Rect rect() const;
    // The rect in canvas units, origin bottom-left of the canvas.
    Rect WorldRect() const;
    // The rect in screen pixels, origin bottom-left.
    Rect ScreenRect() const;

    // The canvas this object is drawn on (the top-most Canvas above it, itself included), or null.
    Canvas* canvas() const;

    // Fills the parent: anchors (0,0)-(1,1), no offset, no size change.
    void Stretch();
    // Fixed size at one anchor point of the parent, the pivot at the same fraction of this rect
    // (SetAnchor({1,0}, ...) keeps the object in the bottom-right corner).
    void SetAnchor(Vector2 anchor, Vector2 position, Vector2 size);

    // The rect of any object under a canvas, in canvas / screen units; an object without a
    // RectTransform covers its parent's rect; an object on no canvas gives an empty rect.
    static Rect WorldRectOf(const GameObject& object);
    static Rect ScreenRectOf(const GameObject& object);
    // Canvas units per anchoredPosition / sizeDelta unit of `object` (the localScale of its parents).
    static Vector2 ParentScaleOf(const GameObject& object);
};
