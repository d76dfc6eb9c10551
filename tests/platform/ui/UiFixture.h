#pragma once
// Small builders for UI trees in tests: a canvas and rect objects placed in canvas units.
#include "platform/core/Runtime.h"
#include "platform/core/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <string>

inline Canvas* MakeCanvas(const std::string& name = "Canvas", int sortingOrder = 0) {
    GameObject* go = GameObject::Create(name);
    go->AddComponent<RectTransform>();
    Canvas* canvas = go->AddComponent<Canvas>();
    canvas->sortingOrder = sortingOrder;
    return canvas;
}

// An object under `parent` with its pivot and anchor at the bottom-left of the parent: `x`, `y` is
// its bottom-left corner in the parent, in canvas units.
inline RectTransform* MakeRect(Component* parent, const std::string& name, float x, float y, float w,
                               float h) {
    GameObject* go = GameObject::Create(name, parent->transform());
    RectTransform* rt = go->AddComponent<RectTransform>();
    rt->SetAnchor({0, 0}, {x, y}, {w, h});
    return rt;
}

inline Image* MakeImage(Component* parent, const std::string& name, float x, float y, float w, float h) {
    return MakeRect(parent, name, x, y, w, h)->gameObject()->AddComponent<Image>();
}
