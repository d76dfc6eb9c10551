#pragma once
// The one live instance of a component type among the loaded scenes, for single instances that belong
// to their scene (a battle's match controller, score, countdown). Unlike Singleton<T> nothing is moved
// to the persistent scene, so the instance goes with its scene. The first to wake claims the slot; it
// reads as empty once that instance is destroyed.
#include "Object.h"

template <class T>
class SceneInstance {
public:
    static T* Get() { return instance_.get(); }
    // Makes `self` the instance unless another live one holds the slot; false then.
    static bool Claim(T* self) {
        if (instance_ && instance_.get() != self) return false;
        instance_ = self;
        return true;
    }
    static bool Is(const T* self) { return instance_.get() == self; }
    static void Release(const T* self) {
        if (Is(self)) instance_.reset();
    }

private:
    static inline Ref<T> instance_;
};
