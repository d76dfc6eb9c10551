#pragma once
// Base of the single instances that belong to their scene (a battle's match controller, score,
// countdown). `Instance` is the one live instance, or null; nothing is found or created on demand and,
// unlike Singleton<T>, nothing moves to the persistent scene, so the instance goes with its scene. The
// first to wake claims the slot; a second that wakes while it lives is destroyed at the end of the frame
// (its whole carrier object, or only itself) and runs neither Awake nor OnDestroyInstance.
#include "Component.h"
#include "GameObject.h"
#include "Object.h"

// What a second instance takes with it when it gives up.
enum class SceneDuplicate { DestroysObject, DestroysComponent };

template <class T, SceneDuplicate duplicate = SceneDuplicate::DestroysObject>
class SceneSingleton : public Component {
public:
    static T* Instance() { return instance_.get(); }

protected:
    // The instance's own OnDestroy; Instance() still answers with it while this runs.
    virtual void OnDestroyInstance() {}

    bool BeforeAwake() final {
        T* self = static_cast<T*>(this);
        if (instance_ && instance_.get() != self) {
            if constexpr (duplicate == SceneDuplicate::DestroysObject)
                Object::Destroy(gameObject());
            else
                Object::Destroy(this);
            return false;
        }
        instance_ = self;
        return true;
    }

    void OnDestroy() final {
        if (instance_.get() != static_cast<T*>(this)) return;
        OnDestroyInstance();
        instance_.reset();
    }

private:
    static inline Ref<T> instance_;
};
