/*
 * Passes a component's identity queries to its GameObject, and its enabling and routines to the
 * current engine, which must exist by then.
 */
#include "Component.h"

#include "Engine.h"
#include "GameObject.h"

const std::string& Component::name() const { return gameObject_->name(); }

Transform* Component::transform() const { return &gameObject_->transform(); }

const std::string& Component::tag() const { return gameObject_->tag(); }

bool Component::CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }

void Component::SetEnabled(bool value) {
    // Before Awake a new value is only recorded: Enable returns while awakened_ is false, and Wake
    // reads enabled_ later.
    if (enabled_ == value || destroyed()) return;
    enabled_ = value;
    Engine& e = Engine::current();
    if (value)
        e.Enable(*this);
    else
        e.Disable(*this);
}

Coroutine Component::StartCoroutine(Routine routine) {
    return Engine::current().scheduler().Start(this, std::move(routine));
}

void Component::StopCoroutine(const Coroutine& handle) { Engine::current().scheduler().Stop(handle); }

void Component::StopAllCoroutines() { Engine::current().scheduler().StopAll(this); }
