#pragma once
// A tiny UI scene for the touch controls: a screen-covering canvas built by a registered scene builder,
// so that every component's fields are set before it wakes, as in the game's own layouts.
#include "platform/core/Runtime.h"
#include "platform/core/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <functional>
#include <string>

namespace UiScene {

inline GameObject* Canvas(const std::string& name = "Canvas") {
    GameObject* root = GameObject::Create(name);
    root->AddComponent<RectTransform>();
    root->AddComponent<::Canvas>();
    return root;
}

// A picture fixed at `anchor` of its parent, its pivot at the same fraction of itself.
inline GameObject* Picture(const std::string& name, GameObject* parent, Vector2 anchor, Vector2 position,
                           Vector2 size) {
    GameObject* go = GameObject::Create(name, &parent->transform());
    go->AddComponent<RectTransform>()->SetAnchor(anchor, position, size);
    go->AddComponent<Image>();
    return go;
}

// Builds a scene with `build` and loads it.
inline bool Load(Engine& engine, const std::string& name, std::function<void()> build) {
    SceneManager::RegisterScene(name, std::move(build));
    return engine.LoadSceneNow(name);
}

inline Vector2 Center(const GameObject& go) { return RectTransform::ScreenRectOf(go).center(); }

// A finger pressing at `from`, moving to `to` in `steps` moves, one frame apart.
inline void Drag(Engine& engine, int pointerId, Vector2 from, Vector2 to, int steps = 10) {
    for (int i = 1; i <= steps; ++i) {
        EventSystem::PointerMove(pointerId, from + (to - from) * (static_cast<float>(i) / steps));
        engine.RunFrame();
    }
}

}  // namespace UiScene
