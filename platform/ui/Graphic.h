#pragma once
// Base of everything the UI painter draws and the EventSystem hits. The colour drawn is `color`
// multiplied by a tint that controls set (a button's pressed and disabled looks, a toggle's mark).
#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/math/Vector.h"

class Canvas;
class RectTransform;
struct Rect;

class Graphic : public Component {
public:
    Color color = Color::white();
    bool raycastTarget = true;  // false: pointers pass through it

    RectTransform* rectTransform() const;
    Canvas* canvas() const;
    Rect ScreenRect() const;

    Color tint() const { return tint_; }
    void SetTint(Color tint) { tint_ = tint; }
    // color x tint, the colour to draw with.
    Color drawColor() const;

    // True when a pointer at `screen` (pixels) hits this graphic.
    virtual bool Raycast(Vector2 screen) const;

private:
    Color tint_ = Color::white();
};
