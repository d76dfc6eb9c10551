#pragma once
// Small builders for UI trees made in code: objects placed by their RectTransform, and the images, texts,
// buttons and canvases on them. They set what they are given and nothing else; the look (sprites,
// colours, sizes) is the caller's. Canvas units throughout.
#include "Text.h"
#include "platform/math/Color.h"
#include "platform/math/Vector.h"

#include <string>

class Button;
class Canvas;
class GameObject;
class Image;
class RectTransform;
class Transform;

namespace UiBuild {

// The object's RectTransform, added when it has none.
RectTransform* RectOf(GameObject* object);

// A new child of fixed `size` at `anchor` of its parent, its centre `position` away from there.
GameObject* Node(const std::string& name, Transform* parent, Vector2 anchor, Vector2 position, Vector2 size);
// Places an existing object as Node places a new one.
void Place(GameObject* object, Vector2 anchor, Vector2 position, Vector2 size);
// A new child of fixed `size` pinned at `anchor` of its parent by the same point of itself
// (RectTransform::SetAnchor).
GameObject* Pinned(const std::string& name, Transform* parent, Vector2 anchor, Vector2 position,
                   Vector2 size);
// A new child covering its parent, inset by `inset` on every side.
GameObject* Fill(const std::string& name, Transform* parent, float inset = 0);
// A new child covering the part of its parent between the two anchors.
GameObject* Span(const std::string& name, Transform* parent, Vector2 anchorMin, Vector2 anchorMax);
// Places an object as a column of its parent row: `width` wide from `left`, the row's full height.
void PlaceColumn(GameObject* object, float left, float width);

// A new child that is a root canvas covering the screen, drawn in `sortingOrder`.
Canvas* MakeCanvas(const std::string& name, Transform* parent, int sortingOrder);

// An image of `sprite` (empty: a plain rectangle) tinted `color`; by default pointers pass through it.
Image* AddImage(GameObject* object, const std::string& sprite, Color color, bool raycastTarget = false);
// A button drawn as an image of `sprite` that takes the pointers.
Button* AddButton(GameObject* object, const std::string& sprite, Color color);

struct TextLook {
    float fontSize = 24;  // canvas units
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bold = false;
    Color color = Color::white();
    bool shadow = false;
};
// Gives `text` the look; a text styled so lets pointers through.
void Style(Text* text, const TextLook& look);
Text* AddText(GameObject* object, const std::string& value, const TextLook& look);
// A new child carrying a Text as it comes, for code that styles it later.
Text* TextChild(const std::string& name, Transform* parent);

}  // namespace UiBuild
