/*
 * Gives graphics their default hit test, the rect on screen, and their link to the canvas that
 * lays them out.
 */
#include "Graphic.h"

#include "Canvas.h"
#include "RectTransform.h"
#include "platform/core/GameObject.h"

RectTransform* Graphic::rectTransform() const { return GetComponent<RectTransform>(); }

Canvas* Graphic::canvas() const {
    Canvas* found = nullptr;
    // Does not stop at the first canvas: the outermost one wins, since nested canvases do not use
    // their own scaling.
    for (const Transform* t = transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject()->GetComponent<Canvas>()) found = c;
    return found;
}

Rect Graphic::ScreenRect() const { return RectTransform::ScreenRectOf(*gameObject()); }

Color Graphic::drawColor() const {
    return {color.r * tint_.r, color.g * tint_.g, color.b * tint_.b, color.a * tint_.a};
}

bool Graphic::Raycast(Vector2 screen) const { return ScreenRect().Contains(screen); }
