#pragma once
// A component is a piece of behaviour attached to a GameObject. The runtime calls, in this order:
// Awake (once, when its object is first active in the hierarchy), OnEnable (each time it becomes
// enabled and active), Start (once, before its first FixedUpdate or Update), then every frame
// FixedUpdate / Update / LateUpdate while enabled and active, OnDisable when it stops being so, and
// OnDestroy when it is destroyed. It runs no per-frame work while disabled or inactive.
#include "Object.h"
#include "Routine.h"

#include <cstdint>

#include <vector>

class Collider;

class Component : public Object {
public:
    GameObject* gameObject() const { return gameObject_; }
    const std::string& name() const override;
    Transform* transform() const;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Enabled, and its object active in the hierarchy, with OnEnable delivered.
    bool isActiveAndEnabled() const { return live_; }

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    // Starts a routine now: it runs up to its first suspension before this returns. It belongs to this
    // component and stops when the component is destroyed or its object deactivated.
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(const Coroutine& handle);
    void StopAllCoroutines();

    virtual void OnTriggerEnter(Collider& other) { (void)other; }

protected:
    Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The defaults tell the runtime that a component has no such step, so that it stops calling it.
    virtual void FixedUpdate() { unusedSteps_ |= kNoFixedUpdate; }
    virtual void Update() { unusedSteps_ |= kNoUpdate; }
    virtual void LateUpdate() { unusedSteps_ |= kNoLateUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Runs before Awake; returning false means the component gave up its object (Singleton<T>).
    virtual bool BeforeAwake() { return true; }

private:
    friend class Engine;
    friend class GameObject;

    // Bits of the runtime's per-component run flags.
    static constexpr uint8_t kRunnable = 1, kNoFixedUpdate = 2, kNoUpdate = 4, kNoLateUpdate = 8;

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool awakened_ = false;
    bool started_ = false;
    bool live_ = false;  // OnEnable delivered and OnDisable not yet
    uint8_t unusedSteps_ = 0;
    size_t slot_ = 0;  // index in the runtime's update list
};
