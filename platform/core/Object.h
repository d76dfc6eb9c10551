#pragma once
// Base of everything that lives in a scene. Objects are owned by the runtime (a scene owns its root
// objects, an object owns its children and components); code elsewhere holds plain pointers for the
// frame it runs in, and Ref<T> for anything kept longer, which turns null once the object is destroyed.
#include <cstdint>
#include <memory>
#include <string>

class GameObject;
class Transform;
struct Vector3;
struct Quaternion;
class Template;

class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // An object's own name; a component answers with its object's.
    virtual const std::string& name() const = 0;
    uint64_t GetInstanceID() const { return id_; }
    // True once Destroy has taken effect (at the end of the frame, or at once for DestroyImmediate).
    bool destroyed() const { return destroyed_; }

    // Destroys an object or a component at the end of the frame (after `delay` seconds, if given).
    // Destroying an object destroys its children and components.
    static void Destroy(Object* object, float delay = 0.0f);
    // Destroys now: OnDisable and OnDestroy run before this returns. The memory stays until the end of
    // the frame, so a component may destroy its own object and go on to its next statement.
    static void DestroyImmediate(Object* object);
    // Moves the root of `object` into the persistent scene, which no scene change unloads.
    static void DontDestroyOnLoad(Object* object);

    static GameObject* Instantiate(const Template& t);
    static GameObject* Instantiate(const Template& t, Transform* parent);
    static GameObject* Instantiate(const Template& t, const Vector3& position, const Quaternion& rotation,
                                   Transform* parent = nullptr);

protected:
    Object();

private:
    friend class Engine;
    friend class GameObject;
    uint64_t id_;
    bool destroyed_ = false;
};

// A weak reference that reads as null once its object is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) weak_ = static_cast<const Object*>(p)->weak_from_this();
    }

    T* get() const {
        return ptr_ && !weak_.expired() && !static_cast<const Object*>(ptr_)->destroyed() ? ptr_ : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    operator T*() const { return get(); }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() {
        ptr_ = nullptr;
        weak_.reset();
    }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<const Object> weak_;
};
