#pragma once
// Position, rotation and scale of an object relative to its parent, and the hierarchy itself: a
// transform owns its children's objects. World values are computed from the chain of parents.
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

#include <glm/mat4x4.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class GameObject;
class Transform;

enum class Space { World, Self };

// Hears when a transform's local values or parent are written, and when the transform goes away: the
// physics world uses it to stop polling colliders that stand still. A transform has at most one.
// Whoever asks "has this moved?" keeps a version stamp and calls `UnwrittenSince`; the observer is only
// for those that would rather be told than ask.
class TransformObserver {
public:
    virtual void TransformWritten(Transform& t) = 0;
    virtual void TransformGone(Transform& t) = 0;

protected:
    ~TransformObserver() = default;
};

class Transform {
public:
    GameObject* gameObject() const { return gameObject_; }

    Vector3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vector3 v) {
        localPosition_ = v;
        Touch();
    }
    Quaternion localRotation() const { return localRotation_; }
    void SetLocalRotation(Quaternion q) {
        localRotation_ = q.normalized();
        Touch();
    }
    Vector3 localScale() const { return localScale_; }
    void SetLocalScale(Vector3 v) {
        localScale_ = v;
        Touch();
    }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 degrees) {
        localRotation_ = Quaternion::Euler(degrees);
        Touch();
    }

    Vector3 position() const;
    void SetPosition(Vector3 world);
    Quaternion rotation() const;
    void SetRotation(Quaternion world);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    float yaw() const { return rotation().yaw(); }  // eulerAngles().y
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
    void SetPositionAndRotation(Vector3 position, Quaternion rotation);
    // Product of the scales up the chain; exact only without rotated non-uniform scales.
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void SetForward(Vector3 direction) { SetRotation(Quaternion::LookRotation(direction)); }

    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    // Directions ignore scale; vectors do not.
    Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(rotation()) * world; }
    Vector3 TransformVector(Vector3 local) const;
    Vector3 InverseTransformVector(Vector3 world) const;
    glm::mat4 localToWorldMatrix() const;

    void Translate(Vector3 offset, Space space = Space::Self);
    void Rotate(Vector3 eulerDegrees, Space space = Space::Self);
    void Rotate(Vector3 axis, float degrees, Space space = Space::Self);
    void LookAt(Vector3 worldTarget, Vector3 worldUp = Vector3::up());
    void LookAt(const Transform& target, Vector3 worldUp = Vector3::up()) {
        LookAt(target.position(), worldUp);
    }

    // Every write of a local value or of the parent, even of the same value, gives the transform a
    // version larger than any given out before. A cache of world values (this transform's own, the
    // physics world's poses, the place a nav mesh was built for) keeps `LatestVersion()` from when it was
    // computed and asks `UnwrittenSince` whether it still holds: a few comparisons up the chain instead of
    // the arithmetic, and exact, since a new parent is a write of the transform that gets it.
    static uint64_t LatestVersion() { return versions_.load(std::memory_order_relaxed); }
    // True when nothing from this transform up its chain of parents (up to, not including, `top`) was
    // written since `stamp`, a value of `LatestVersion()`.
    bool UnwrittenSince(uint64_t stamp, const Transform* top = nullptr) const {
        for (const Transform* t = this; t && t != top; t = t->parent_)
            if (t->version_ > stamp) return false;
        return true;
    }
    TransformObserver* observer() const { return observer_; }
    void SetObserver(TransformObserver* observer) { observer_ = observer; }

    Transform* parent() const { return parent_; }
    // Moves this object under `parent` (none: to the root of its scene). With `worldPositionStays`
    // the world position, rotation and scale are kept; otherwise the local values are.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root();
    bool IsChildOf(const Transform* other) const;
    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    // Finds a descendant by name or by a path of names ("Turret/Muzzle").
    Transform* Find(std::string_view path) const;

private:
    friend class GameObject;
    friend class Engine;

    explicit Transform(GameObject* owner) : gameObject_(owner) { Touch(); }
    ~Transform() {
        if (observer_) observer_->TransformGone(*this);
    }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
    void Touch() {
        version_ = versions_.fetch_add(1, std::memory_order_relaxed) + 1;
        if (observer_) observer_->TransformWritten(*this);
    }
    Vector3 SelfPoint(Vector3 p) const {
        return localPosition_ + localRotation_ * Vector3::Scale(localScale_, p);
    }
    Vector3 SelfInversePoint(Vector3 p) const;

    GameObject* gameObject_;
    Transform* parent_ = nullptr;
    std::vector<std::shared_ptr<GameObject>> children_;
    Vector3 localPosition_;
    Quaternion localRotation_;
    Vector3 localScale_ = Vector3::one();
    uint64_t version_ = 0;
    TransformObserver* observer_ = nullptr;
    // The world position and rotation as last computed, and the version counter then (0: never). Objects
    // read the same robot part many times between writes.
    mutable Vector3 worldPosition_;
    mutable Quaternion worldRotation_;
    mutable uint64_t positionStamp_ = 0;
    mutable uint64_t rotationStamp_ = 0;
    static inline std::atomic<uint64_t> versions_{0};
};
