#pragma once
// Turns pointer input (the mouse is pointer 0, touches their finger ids) into presses, drags, releases
// and clicks on UI objects, and keyboard text into the focused input field. One per engine; the input
// layer and tests feed it through the static calls. Positions are screen pixels, origin bottom-left.
//
// A down goes to the top-most raycast-target graphic under the point (higher canvas sortingOrder first,
// then later in hierarchy order) and to the first IPointerDownHandler on that object or its parents.
// Moving further than kDragThreshold from the press starts a drag, handled by the first IDragHandler up
// from the pressed graphic; the drags, the end of the drag and the up go to the objects that took them,
// wherever the pointer is. A click follows an up over the object that took the down, unless a different
// object took the drag (a list scrolled from a button in it).
#include "PointerEvents.h"
#include "platform/core/Object.h"
#include "platform/math/Vector.h"

#include <list>
#include <string>
#include <string_view>

class Component;
class Engine;
class GameObject;
class Graphic;
class InputField;

class EventSystem {
public:
    explicit EventSystem(Engine& engine);

    static constexpr float kDragThreshold = 6.0f;  // pixels

    static void PointerDown(int pointerId, Vector2 screenPos);
    // A pressed pointer drags; a free one (the mouse) only updates where it is.
    static void PointerMove(int pointerId, Vector2 screenPos);
    static void PointerUp(int pointerId, Vector2 screenPos);
    // A wheel turn at the mouse position: to the first IScrollHandler up from the graphic under it.
    static void Scroll(Vector2 screenPos, float delta);

    // True when the pointer's last position is over a raycast-target graphic of a drawn canvas. -1: any
    // pointer (a finger that is down, or the mouse where it last was).
    static bool IsPointerOverGameObject(int pointerId = -1);
    // The top-most raycast-target graphic's object at a screen point, or null.
    static GameObject* RaycastTop(Vector2 screenPos);
    // True when the pointer is pressed and its last position hits `object` or something under it.
    static bool IsPointerOver(int pointerId, const GameObject& object);

    // Keyboard, for the focused input field: typed text (UTF-8), backspace, enter.
    static void TextInput(std::string_view utf8);
    static void KeyBackspace();
    static void KeySubmit();
    // True while an input field has the focus: keys type text and should not drive the game.
    static bool IsEditingText();

    // The focused object (an input field), or null; focusing another ends the current edit.
    static GameObject* currentSelectedGameObject();
    static void SetSelectedGameObject(GameObject* object);

private:
    struct Pointer {
        int id = 0;
        Vector2 position;
        bool pressed = false;
        bool gone = false;  // a lifted finger, removed once no event is being handled
        bool dragging = false;
        bool eligibleForClick = false;
        Vector2 pressPosition;
        Ref<Component> downHandler;  // the components that took the down and get the up, the click, the drag
        Ref<Component> upHandler;
        Ref<Component> clickHandler;
        Ref<Component> dragHandler;
    };

    static EventSystem& Current();
    Pointer& PointerWithId(int id);
    Pointer* FindPointer(int id);
    PointerEventData DataFor(const Pointer& p, Vector2 delta) const;
    void RemoveGone();
    void Down(int id, Vector2 pos);
    void Move(int id, Vector2 pos);
    void Up(int id, Vector2 pos);
    InputField* FocusedField() const;

    // A list keeps references stable while handlers feed further events.
    std::list<Pointer> pointers_;
    int depth_ = 0;  // events being handled
    Ref<GameObject> selected_;
};
