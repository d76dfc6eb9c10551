#pragma once
// What the EventSystem hands to UI components, and the interfaces a component inherits to receive it.
// Positions are screen pixels, origin bottom-left, y up. The EventSystem calls a handler only while its
// component is enabled and its object active.
#include "platform/math/Vector.h"

class GameObject;

struct PointerEventData {
    int pointerId = 0;                   // 0 = the mouse or the first touch
    Vector2 position;                    // now
    Vector2 delta;                       // since the previous event of this pointer
    Vector2 pressPosition;               // where it went down
    GameObject* pointerPress = nullptr;  // the object that took the down, if any
    bool dragging = false;
    float scrollDelta = 0;  // wheel steps, positive = away from the user (scroll up)
};

struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
// Released over the object that took the down.
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData& data) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData& data) = 0;
};
struct IScrollHandler {
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData& data) = 0;
};
