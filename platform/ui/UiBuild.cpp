/*
 * Builds UI objects in two independent steps, layout and graphics. The placing functions get their
 * RectTransform from RectOf, so an object may come with or without one, and they differ in the
 * anchors, pivot and size they write. The Add functions call AddComponent each time and do not
 * look for an existing component first.
 */
#include "UiBuild.h"

#include "Button.h"
#include "Canvas.h"
#include "Image.h"
#include "RectTransform.h"

#include "platform/core/GameObject.h"

namespace UiBuild {

RectTransform* RectOf(GameObject* object) {
    auto* rect = object->GetComponent<RectTransform>();
    return rect ? rect : object->AddComponent<RectTransform>();
}

GameObject* Node(const std::string& name, Transform* parent, Vector2 anchor, Vector2 position, Vector2 size) {
    GameObject* object = GameObject::Create(name, parent);
    Place(object, anchor, position, size);
    return object;
}

void Place(GameObject* object, Vector2 anchor, Vector2 position, Vector2 size) {
    RectTransform* rect = RectOf(object);
    rect->anchorMin = rect->anchorMax = anchor;
    // The pivot is the centre whatever the anchor: at anchor {1, 0}, position {0, 0} and size 100
    // by 100, half the width lies beyond the parent's right edge. Pinned would keep the box inside
    // the corner.
    rect->pivot = {0.5f, 0.5f};
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
}

GameObject* Pinned(const std::string& name, Transform* parent, Vector2 anchor, Vector2 position,
                   Vector2 size) {
    GameObject* object = GameObject::Create(name, parent);
    RectOf(object)->SetAnchor(anchor, position, size);
    return object;
}

GameObject* Fill(const std::string& name, Transform* parent, float inset) {
    GameObject* object = GameObject::Create(name, parent);
    RectTransform* rect = RectOf(object);
    rect->Stretch();
    // With stretched anchors sizeDelta is added to the parent's size, so the insets of both sides
    // come off together: an inset of 10 in a parent 200 wide leaves 180.
    rect->sizeDelta = {-2 * inset, -2 * inset};
    return object;
}

GameObject* Span(const std::string& name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax) {
    GameObject* object = GameObject::Create(name, parent);
    RectTransform* rect = RectOf(object);
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    rect->anchoredPosition = {0, 0};
    // A RectTransform starts with a sizeDelta of 100 by 100, which would be added to the span.
    rect->sizeDelta = {0, 0};
    return object;
}

void PlaceColumn(GameObject* object, float left, float width) {
    RectTransform* rect = RectOf(object);
    rect->anchorMin = {0, 0};
    rect->anchorMax = {0, 1};
    // Pivoting on the left edge makes `left` the distance from the row's left side to the
    // column's.
    rect->pivot = {0, 0.5f};
    rect->anchoredPosition = {left, 0};
    rect->sizeDelta = {width, 0};
}

Canvas* MakeCanvas(const std::string& name, Transform* parent, int sortingOrder) {
    GameObject* object = GameObject::Create(name, parent);
    // A top-most canvas takes its rect from its own size; the stretch counts when the parent is
    // already on a canvas.
    RectOf(object)->Stretch();
    auto* canvas = object->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    return canvas;
}

Image* AddImage(GameObject* object, const std::string& sprite, Color color, bool raycastTarget) {
    auto* image = object->AddComponent<Image>();
    image->sprite = sprite;
    image->color = color;
    image->raycastTarget = raycastTarget;
    return image;
}

Button* AddButton(GameObject* object, const std::string& sprite, Color color) {
    AddImage(object, sprite, color, true);
    return object->AddComponent<Button>();
}

// Does not touch wrap, which keeps the value the text already has.
void Style(Text* text, const TextLook& look) {
    text->fontSize = look.fontSize;
    text->alignment = look.alignment;
    text->bold = look.bold;
    text->color = look.color;
    text->shadow = look.shadow;
    text->raycastTarget = false;
}

Text* AddText(GameObject* object, const std::string& value, const TextLook& look) {
    auto* text = object->AddComponent<Text>();
    text->text = value;
    Style(text, look);
    return text;
}

Text* TextChild(const std::string& name, Transform* parent) {
    // Adds no RectTransform; an object without one covers its parent's rect until it is placed.
    return GameObject::Create(name, parent)->AddComponent<Text>();
}

}  // namespace UiBuild
