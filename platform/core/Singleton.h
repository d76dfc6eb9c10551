#pragma once
// Base of the long-lived controllers. `inst` finds or creates the one live instance; a second
// instance that wakes while one is registered destroys its whole carrier object at once; the
// instance's object survives scene changes.
#include "Engine.h"
#include "GameObject.h"
#include "TypeName.h"

template <class T>
class Singleton : public Component {
public:
    static T* inst() {
        if (instance && !instance->destroyed()) return instance;
        instance = GameObject::FindObjectOfType<T>();
        if (!instance) {
            GameObject* carrier = GameObject::Create(TypeName<T>());
            instance = carrier->AddComponent<T>();
        }
        return instance;
    }

    // The registered instance, without finding or creating one.
    static T* registered() { return instance && !instance->destroyed() ? instance : nullptr; }

    ~Singleton() override {
        if (instance == this) instance = nullptr;
    }

protected:
    bool BeforeAwake() final {
        T* self = static_cast<T*>(this);
        if (registered() && instance != self) {
            Object::DestroyImmediate(gameObject());
            return false;
        }
        instance = self;
        Object::DontDestroyOnLoad(gameObject());
        return true;
    }

private:
    static inline T* instance = nullptr;
};
