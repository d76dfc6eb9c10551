/*
 * Gives objects their ids and forwards destruction, persistence and instantiation to the engine.
 * Destroy only queues a request with a due time, while DestroyImmediate acts during the call.
 */
#include "Object.h"

#include "Engine.h"
#include "GameObject.h"
#include "Log.h"

namespace {
uint64_t g_nextId = 1;
}

Object::Object() : id_(g_nextId++) {}

void Object::Destroy(Object* object, float delay) {
    if (!object || object->destroyed()) return;
    Engine& e = Engine::current();
    // Set as soon as the request is made, even when a delay puts the destruction off.
    if (auto* go = dynamic_cast<GameObject*>(object)) go->pendingDestroy_ = true;
    // The queue keeps a Ref, which reads as null if the object is destroyed by other means before
    // its time comes.
    e.toDestroy_.push_back({Ref<Object>(object), e.timeNs() + static_cast<int64_t>(delay * Engine::kNanos)});
}

void Object::DestroyImmediate(Object* object) {
    if (!object || object->destroyed()) return;
    Engine::current().DestroyNow(*object);
}

void Object::DontDestroyOnLoad(Object* object) {
    if (!object || object->destroyed()) return;
    GameObject* go = dynamic_cast<GameObject*>(object);
    if (!go) {
        if (auto* c = dynamic_cast<Component*>(object)) go = c->gameObject();
    }
    if (!go) return;
    Engine& e = Engine::current();
    GameObject* root = go->transform().root()->gameObject();
    if (root->scene_ == e.persistent_.get()) return;
    // The whole tree moves: Detach yields the root's ownership, which passes straight to the
    // persistent scene.
    e.AddRoot(*e.persistent_, e.Detach(*root));
}

GameObject* Object::Instantiate(const Template& t) {
    return Engine::current().Build(t, nullptr, nullptr, nullptr);
}

GameObject* Object::Instantiate(const Template& t, Transform* parent) {
    return Engine::current().Build(t, parent, nullptr, nullptr);
}

GameObject* Object::Instantiate(const Template& t, const Vector3& position, const Quaternion& rotation,
                                Transform* parent) {
    return Engine::current().Build(t, parent, &position, &rotation);
}
