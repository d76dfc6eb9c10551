#pragma once
// The root of a UI tree, on an object with a RectTransform. The canvas covers the screen: it scales a
// reference resolution to the screen, matching its width, its height or a blend of both, so a layout made
// for 1280 x 720 reads the same at any window size. Canvases draw in sortingOrder (higher on top); one
// that is disabled or inactive draws nothing and takes no pointer. A Canvas inside another canvas's tree
// is laid out and drawn as part of that canvas (its own sortingOrder and scaling are not used), but
// disabling it still hides its tree.
#include "platform/core/Component.h"
#include "platform/math/Vector.h"

#include <functional>
#include <vector>

class GameObject;
struct Rect;

class Canvas : public Component {
public:
    int sortingOrder = 0;
    Vector2 referenceResolution{1280.0f, 720.0f};
    float matchWidthOrHeight = 1.0f;  // 0 = match the width, 1 = match the height
    // The narrowest width:height the layout is made for (0: no limit). On a narrower screen the canvas
    // keeps that width, referenceResolution.y x minAspect units, and grows taller instead of squeezing
    // the layout's corners together.
    float minAspect = 0;

    // Screen pixels per canvas unit, from Screen's size.
    float scaleFactor() const;
    // The canvas in canvas units: the screen size divided by scaleFactor.
    Vector2 size() const;

    Vector2 ScreenToCanvas(Vector2 screen) const { return screen / scaleFactor(); }
    Vector2 CanvasToScreen(Vector2 canvas) const { return canvas * scaleFactor(); }

    // Enabled, on an active object, and a root (no canvas above it).
    bool drawn() const;
    // The drawn root canvases of the loaded scenes, in drawing order: sortingOrder, then creation order.
    static std::vector<Canvas*> DrawOrder();

    // Visits this canvas's object and every active object under it, parents before children, in
    // hierarchy (drawing) order, with the screen rect the RectMask2Ds above clip it to (the screen when
    // none). The tree of a disabled Canvas below is skipped.
    void Walk(const std::function<void(GameObject& object, const Rect& screenClip)>& visit) const;

private:
    // The factor last worked out and what it was worked out from: hit-point bars ask for it every frame.
    struct Scaling {
        int width = 0, height = 0;
        Vector2 reference;
        float match = -1;
        float minAspect = 0;
        float factor = 1;
    };
    mutable Scaling scaling_;
};
