/*
 * Creates scene objects, attaches components to them and finds active objects by name or tag. Each
 * Create hands ownership to a scene or to a parent's child list, then registers the object with
 * the engine, whose object list the searches walk.
 */
#include "GameObject.h"

#include "Engine.h"
#include "Log.h"
#include "Scene.h"

GameObject::GameObject(Key, std::string name) : name_(std::move(name)), transform_(this) {}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name) {
    Engine& e = Engine::current();
    auto go = std::make_shared<GameObject>(Key{}, std::move(name));
    // The plain pointer is taken before the shared pointer is moved away, since registration and
    // the return value still need it.
    GameObject* raw = go.get();
    Scene* scene = e.creationScene();
    if (!scene) {
        // Every scene was unloaded: objects made now go to a fresh one, which becomes active.
        e.scenes_.push_back(std::make_shared<Scene>("Untitled"));
        scene = e.active_ = e.scenes_.back().get();
    }
    e.AddRoot(*scene, std::move(go));
    e.RegisterObject(*raw);
    return raw;
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    if (!parent) return Create(std::move(name));
    Engine& e = Engine::current();
    auto go = std::make_shared<GameObject>(Key{}, std::move(name));
    GameObject* raw = go.get();
    go->transform_.parent_ = parent;
    // A new object is active itself, so its state in the hierarchy is simply its parent's.
    go->activeInHierarchy_ = parent->gameObject()->activeInHierarchy();
    parent->children_.push_back(std::move(go));
    e.RegisterObject(*raw);
    return raw;
}

void GameObject::SetActive(bool value) {
    if (destroyed() || activeSelf_ == value) return;
    activeSelf_ = value;
    Engine::current().UpdateActive(*this);
}

Scene* GameObject::scene() const {
    const Transform* t = &transform_;
    while (t->parent_) t = t->parent_;
    // Only a root carries the scene pointer, hence the climb first.
    return t->gameObject_->scene_;
}

void GameObject::AttachComponent(std::shared_ptr<Component> c) {
    Engine& e = Engine::current();
    Component& ref = *c;
    ref.gameObject_ = this;
    components_.push_back(std::move(c));
    // A remembered "none of this type" would otherwise hide the new component from GetComponent.
    lookups_.clear();
    e.RegisterComponent(ref);
    // On an already destroyed object the component is registered, then destroyed at once without
    // being woken.
    if (destroyed()) {
        e.DestroyNow(ref);
        return;
    }
    e.Wake(ref);
}

const std::vector<Component*>& GameObject::AllComponents() { return Engine::current().components_; }

GameObject* GameObject::Find(std::string_view name) {
    // The list can hold null entries, so each is tested before use.
    for (GameObject* go : Engine::current().objects_)
        if (go && go->activeInHierarchy_ && go->name() == name) return go;
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    for (GameObject* go : Engine::current().objects_)
        if (go && go->activeInHierarchy_ && go->tag_ == tag) return go;
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (GameObject* go : Engine::current().objects_)
        if (go && go->activeInHierarchy_ && go->tag_ == tag) out.push_back(go);
    return out;
}
