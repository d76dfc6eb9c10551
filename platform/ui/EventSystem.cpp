/*
 * Routes pointer and keyboard input to UI components. The static entry points fetch the current
 * engine's instance and, for down, move and up, raise depth_ around the handler calls. Down
 * hit-tests the canvases and stores the handlers found in the Pointer; Move and Up then work from
 * those stored references, so a press stays with its objects as the pointer travels. Handlers may
 * disable objects or feed in more events, so they are checked again before use and lifted fingers
 * are erased after the outermost event ends.
 */
#include "EventSystem.h"

#include "Canvas.h"
#include "Graphic.h"
#include "InputField.h"
#include "RectTransform.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"

namespace {

// The first live component implementing H on `from` or its parents.
template <class H>
Component* FindHandler(GameObject* from) {
    // A disabled handler does not block the search; it goes on to the next component or parent.
    // The result is a Component rather than an H so that a Pointer can hold it in a Ref.
    for (Transform* t = from ? &from->transform() : nullptr; t; t = t->parent()) {
        for (H* h : t->gameObject()->GetComponents<H>()) {
            auto* c = dynamic_cast<Component*>(h);
            if (c && c->isActiveAndEnabled()) return c;
        }
    }
    return nullptr;
}

// `c` as an H while it is still live, else null.
template <class H>
H* Live(Component* c) {
    // Handlers stored at the press may have been disabled since by another handler, so this is
    // asked again right before a call.
    return c && c->isActiveAndEnabled() ? dynamic_cast<H*>(c) : nullptr;
}

// The handler of kind H on the object of `c` (c itself first), for the begin and end of a drag.
template <class H>
H* OnSameObject(Component* c) {
    // Begin and end of a drag are separate interfaces from the drag itself, so another component
    // on the same object may implement them.
    if (H* h = Live<H>(c)) return h;
    if (!c || !c->isActiveAndEnabled()) return nullptr;
    for (H* h : c->gameObject()->GetComponents<H>())
        if (Live<H>(dynamic_cast<Component*>(h))) return h;
    return nullptr;
}

bool Under(const GameObject* hit, const GameObject& object) {
    return hit && hit->transform().IsChildOf(&object.transform());
}

}  // namespace

EventSystem::EventSystem(Engine& engine) { (void)engine; }

EventSystem& EventSystem::Current() { return Engine::current().Service<EventSystem>(); }

EventSystem::Pointer& EventSystem::PointerWithId(int id) {
    if (Pointer* p = FindPointer(id)) {
        // A finger lifted and pressed again from inside a handler is still in the list; clearing
        // the flag keeps the pending removal from erasing the new press.
        p->gone = false;
        return *p;
    }
    Pointer& p = pointers_.emplace_back();
    p.id = id;
    return p;
}

EventSystem::Pointer* EventSystem::FindPointer(int id) {
    for (auto& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

PointerEventData EventSystem::DataFor(const Pointer& p, Vector2 delta) const {
    PointerEventData d;
    d.pointerId = p.id;
    d.position = p.position;
    d.delta = delta;
    d.pressPosition = p.pressPosition;
    d.pointerPress = p.downHandler ? p.downHandler->gameObject() : nullptr;
    d.dragging = p.dragging;
    return d;
}

GameObject* EventSystem::RaycastTop(Vector2 screenPos) {
    GameObject* top = nullptr;
    for (Canvas* canvas : Canvas::DrawOrder()) {
        canvas->Walk([&](GameObject& go, const Rect& clip) {
            if (!clip.Contains(screenPos)) return;
            for (Graphic* g : go.GetComponents<Graphic>()) {
                if (g->enabled() && g->raycastTarget && g->Raycast(screenPos)) {
                    // The return leaves the visit of this object, not the walk. Later objects are
                    // drawn on top, so a later hit overwrites this one and the last hit wins.
                    top = &go;
                    return;
                }
            }
        });
    }
    return top;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) {
    for (const Pointer& p : Current().pointers_)
        if (!p.gone && (pointerId < 0 || p.id == pointerId) && RaycastTop(p.position)) return true;
    return false;
}

bool EventSystem::IsPointerOver(int pointerId, const GameObject& object) {
    Pointer* p = Current().FindPointer(pointerId);
    return p && p->pressed && !p->gone && Under(RaycastTop(p->position), object);
}

void EventSystem::RemoveGone() {
    // An outer Move or Up may still hold a reference to a list entry while a handler feeds a
    // nested event, so erasing waits until depth_ is back to 0.
    if (depth_ == 0) pointers_.remove_if([](const Pointer& p) { return p.gone; });
}

void EventSystem::PointerDown(int pointerId, Vector2 screenPos) {
    EventSystem& es = Current();
    ++es.depth_;
    es.Down(pointerId, screenPos);
    --es.depth_;
    es.RemoveGone();
}

void EventSystem::PointerMove(int pointerId, Vector2 screenPos) {
    EventSystem& es = Current();
    ++es.depth_;
    es.Move(pointerId, screenPos);
    --es.depth_;
    es.RemoveGone();
}

void EventSystem::PointerUp(int pointerId, Vector2 screenPos) {
    EventSystem& es = Current();
    ++es.depth_;
    es.Up(pointerId, screenPos);
    --es.depth_;
    es.RemoveGone();
}

void EventSystem::Down(int id, Vector2 pos) {
    Pointer* existing = FindPointer(id);
    if (existing && existing->pressed) Up(id, existing->position);  // a lost release: finish that press first

    // Fetched after the Up above, which marks a finger's entry as gone; PointerWithId takes it
    // back into use.
    Pointer& p = PointerWithId(id);
    p.position = pos;
    p.pressPosition = pos;
    p.pressed = true;
    p.dragging = false;
    p.eligibleForClick = true;

    GameObject* hit = RaycastTop(pos);
    // A press outside the selected object ends its edit before the press handlers run, so they see
    // the finished text. A press on one of its children keeps the selection.
    if (GameObject* sel = selected_.get(); sel && !Under(hit, *sel)) SetSelectedGameObject(nullptr);

    // The four searches start from the same hit but may stop at different objects, such as a
    // button for the click and the list around it for the drag.
    p.downHandler = FindHandler<IPointerDownHandler>(hit);
    p.upHandler = FindHandler<IPointerUpHandler>(hit);
    p.clickHandler = FindHandler<IPointerClickHandler>(hit);
    p.dragHandler = FindHandler<IDragHandler>(hit);

    PointerEventData data = DataFor(p, {});
    if (auto* h = Live<IPointerDownHandler>(p.downHandler.get())) h->OnPointerDown(data);
}

void EventSystem::Move(int id, Vector2 pos) {
    Pointer* found = FindPointer(id);
    // The mouse has a position without being pressed, so pointer 0 is allowed through and gets an
    // entry on its first move.
    if (id != 0 && (!found || found->gone)) return;  // a finger moves only while down
    Pointer& p = found ? *found : PointerWithId(id);
    Vector2 delta = pos - p.position;
    p.position = pos;
    if (!p.pressed) return;

    Component* drag = p.dragHandler.get();
    // Measured from the press point, not the last position, so slow moves add up. From (100, 100),
    // a move to (104, 104) is about 5.7 pixels and no drag; (105, 104) is about 6.4 and starts
    // one.
    if (!p.dragging && drag && Vector2::Distance(pos, p.pressPosition) >= kDragThreshold) {
        p.dragging = true;
        PointerEventData begin = DataFor(p, delta);
        if (auto* h = OnSameObject<IBeginDragHandler>(drag)) h->OnBeginDrag(begin);
        // A drag taken by another object (the list around a button) cancels the press and its click.
        Component* press = p.downHandler.get() ? p.downHandler.get() : p.clickHandler.get();
        // The click handler stands in when nothing took the down. With neither, the press counts
        // as taken by another object.
        if (!press || press->gameObject() != drag->gameObject()) {
            PointerEventData up = DataFor(p, delta);
            if (auto* h = Live<IPointerUpHandler>(p.upHandler.get())) h->OnPointerUp(up);
            // The up has been delivered early, so the reference is dropped to keep Up from sending
            // it a second time.
            p.upHandler.reset();
            p.eligibleForClick = false;
        }
    }
    // The move that starts a drag also reaches OnDrag. The handler is looked up again because
    // OnBeginDrag may have disabled it.
    if (p.dragging) {
        PointerEventData data = DataFor(p, delta);
        if (auto* h = Live<IDragHandler>(p.dragHandler.get())) h->OnDrag(data);
    }
}

void EventSystem::Up(int id, Vector2 pos) {
    Pointer* found = FindPointer(id);
    if (!found || !found->pressed) {
        // An up without a press still tells where the mouse is; for a finger it is ignored.
        if (id == 0) PointerWithId(id).position = pos;
        return;
    }
    Pointer& p = *found;
    Vector2 delta = pos - p.position;
    p.position = pos;
    p.pressed = false;  // before the handlers, so that a pressed look ends with the up

    // Built before the drag state is cleared, so up, click and end-drag handlers can still read
    // dragging and pointerPress.
    PointerEventData data = DataFor(p, delta);
    if (auto* h = Live<IPointerUpHandler>(p.upHandler.get())) h->OnPointerUp(data);
    if (p.eligibleForClick) {
        Component* click = p.clickHandler.get();
        // The release is hit-tested anew and must lead to the same click handler. Pressing a
        // button's label and releasing on its background still clicks, since both lead up to the
        // button.
        if (click && FindHandler<IPointerClickHandler>(RaycastTop(pos)) == click) {
            if (auto* h = Live<IPointerClickHandler>(click)) h->OnPointerClick(data);
        }
    }
    if (p.dragging) {
        if (auto* h = OnSameObject<IEndDragHandler>(p.dragHandler.get())) h->OnEndDrag(data);
    }

    // Handlers may have pressed pointers again; look this one up anew.
    if (Pointer* q = FindPointer(id); q && !q->pressed) {
        q->dragging = false;
        q->eligibleForClick = false;
        q->downHandler.reset();
        q->upHandler.reset();
        q->clickHandler.reset();
        q->dragHandler.reset();
        // A lifted finger is gone; the mouse (pointer 0) stays where it is.
        if (id != 0) q->gone = true;
    }
}

void EventSystem::Scroll(Vector2 screenPos, float delta) {
    EventSystem& es = Current();
    es.PointerWithId(0).position = screenPos;
    Component* c = FindHandler<IScrollHandler>(RaycastTop(screenPos));
    auto* h = Live<IScrollHandler>(c);
    if (!h) return;
    PointerEventData data;
    data.pointerId = 0;
    data.position = screenPos;
    data.pressPosition = screenPos;
    data.scrollDelta = delta;
    h->OnScroll(data);
}

InputField* EventSystem::FocusedField() const {
    // Selection alone is not enough: a selected field that was not interactable never got the
    // focus and takes no keys.
    GameObject* sel = selected_.get();
    InputField* f = sel ? sel->GetComponent<InputField>() : nullptr;
    return f && f->isFocused() ? f : nullptr;
}

void EventSystem::TextInput(std::string_view utf8) {
    if (InputField* f = Current().FocusedField()) f->AppendText(utf8);
}

void EventSystem::KeyBackspace() {
    if (InputField* f = Current().FocusedField()) f->Backspace();
}

void EventSystem::KeySubmit() {
    if (InputField* f = Current().FocusedField()) f->Submit();
}

bool EventSystem::IsEditingText() { return Current().FocusedField() != nullptr; }

GameObject* EventSystem::currentSelectedGameObject() { return Current().selected_.get(); }

void EventSystem::SetSelectedGameObject(GameObject* object) {
    EventSystem& es = Current();
    if (es.selected_.get() == object) return;
    // Read before selected_ changes, because FocusedField looks through selected_ and would no
    // longer find the field being left.
    InputField* previous = es.FocusedField();
    es.selected_ = object;
    if (previous) previous->SetFocused(false);  // runs onEndEdit, which may select again
    // If onEndEdit selected something else, that choice stands and the object asked for here is
    // not focused.
    if (es.selected_.get() != object) return;
    if (InputField* f = object ? object->GetComponent<InputField>() : nullptr; f && f->IsInteractable())
        f->SetFocused(true);
}
