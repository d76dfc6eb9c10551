/*
 * Layouts are computed on demand and nothing is cached, so a changed anchor, size or scale shows
 * in the next query. LayoutOf climbs to the top-most canvas and works the rectangles back down,
 * carrying the accumulated scale; the public queries take the part they need from it. ScreenRectOf
 * then multiplies by the canvas's scale factor.
 */
#include "RectTransform.h"

#include "Canvas.h"
#include "platform/core/GameObject.h"

namespace {

// An object's rect in canvas units and the scale its offsets and sizes are multiplied by.
struct Layout {
    Rect rect;
    Vector2 scale{1, 1};
    // Stays false when the climb met no canvas, so that children are not laid out in an empty
    // rect.
    bool onCanvas = false;
};

Canvas* OwnCanvas(const GameObject& go) { return go.GetComponent<Canvas>(); }

bool HasCanvasAbove(const GameObject& go) {
    for (const Transform* t = go.transform().parent(); t; t = t->parent())
        if (OwnCanvas(*t->gameObject())) return true;
    return false;
}

Vector2 Mul(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }

Layout LayoutOf(const GameObject& go) {
    // A canvas nested under another is placed in its parent like any other object.
    if (Canvas* c = OwnCanvas(go); c && !HasCanvasAbove(go)) {
        Vector2 size = c->size();
        return {{0, 0, size.x, size.y}, {1, 1}, true};
    }
    const Transform* parent = go.transform().parent();
    if (!parent) return {};
    Layout p = LayoutOf(*parent->gameObject());
    const RectTransform* rt = go.GetComponent<RectTransform>();
    // The parent's layout passes through whole here, so without a RectTransform the object's
    // localScale has no effect either.
    if (!p.onCanvas || !rt) return p;

    Vector2 pmin = p.rect.min(), psize = p.rect.size();
    Vector2 amin = pmin + Mul(psize, rt->anchorMin);
    Vector2 amax = pmin + Mul(psize, rt->anchorMax);
    Vector2 own{go.transform().localScale().x, go.transform().localScale().y};
    // In a parent 200 wide, with anchors 0 and 1, sizeDelta -20 and scales of 1, the width is 180;
    // with pivot 0.5 and no offset the left edge is 100 - 90 = 10.
    Vector2 size = Mul(amax - amin + Mul(rt->sizeDelta, p.scale), own);
    Vector2 anchorPoint = amin + Mul(amax - amin, rt->pivot);
    Vector2 pivotPoint = anchorPoint + Mul(rt->anchoredPosition, p.scale);
    Vector2 corner = pivotPoint - Mul(size, rt->pivot);
    return {{corner.x, corner.y, size.x, size.y}, Mul(p.scale, own), true};
}

Canvas* RootCanvas(const GameObject& go) {
    Canvas* found = nullptr;
    // Overwrites the result on the way up, so the last canvas found is the top-most.
    for (const Transform* t = &go.transform(); t; t = t->parent())
        if (Canvas* c = OwnCanvas(*t->gameObject())) found = c;
    return found;
}

}  // namespace

Rect RectTransform::rect() const {
    Layout l = LayoutOf(*gameObject());
    // The laid-out rect includes the object's own scale, so dividing restores the unscaled size; a
    // zero scale gives 0.
    float w = l.scale.x != 0 ? l.rect.width / l.scale.x : 0;
    float h = l.scale.y != 0 ? l.rect.height / l.scale.y : 0;
    return {-pivot.x * w, -pivot.y * h, w, h};
}

Rect RectTransform::WorldRect() const { return WorldRectOf(*gameObject()); }

Rect RectTransform::ScreenRect() const { return ScreenRectOf(*gameObject()); }

Canvas* RectTransform::canvas() const { return RootCanvas(*gameObject()); }

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

void RectTransform::SetAnchor(Vector2 anchor, Vector2 position, Vector2 size) {
    anchorMin = anchorMax = pivot = anchor;
    anchoredPosition = position;
    sizeDelta = size;
}

Rect RectTransform::WorldRectOf(const GameObject& object) { return LayoutOf(object).rect; }

Rect RectTransform::ScreenRectOf(const GameObject& object) {
    Canvas* c = RootCanvas(object);
    if (!c) return {};
    Rect r = LayoutOf(object).rect;
    float s = c->scaleFactor();
    return {r.x * s, r.y * s, r.width * s, r.height * s};
}

Vector2 RectTransform::ParentScaleOf(const GameObject& object) {
    const Transform* parent = object.transform().parent();
    return parent ? LayoutOf(*parent->gameObject()).scale : Vector2{1, 1};
}
