/*
 * Converts positions, rotations and scales between a transform's own space and the world by
 * walking the parent chain. Only local values are the source of truth: world setters convert into
 * the parent's space, store the local value and call Touch, while position and rotation cache
 * their world results under a version stamp. Changes of parent are handed to the engine.
 */
#include "Transform.h"

#include "Engine.h"
#include "GameObject.h"
#include "Scene.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace {
// A zero scale has no inverse; giving 0 flattens that axis instead of spreading infinities or NaNs
// through the inverse transforms.
float SafeInverse(float v) { return v != 0.0f ? 1.0f / v : 0.0f; }
Vector3 SafeInverse(Vector3 v) { return {SafeInverse(v.x), SafeInverse(v.y), SafeInverse(v.z)}; }
}  // namespace

// Undoes position, then rotation, then scale, the reverse of the order in localToWorldMatrix.
// Unrotated at x = 10 with scale 2, the point x = 14 becomes (14 - 10) / 2 = 2.
Vector3 Transform::SelfInversePoint(Vector3 p) const {
    return Vector3::Scale(SafeInverse(localScale_),
                          Quaternion::Inverse(localRotation_) * (p - localPosition_));
}

Vector3 Transform::position() const {
    if (!parent_) return localPosition_;
    // Stamp 0 means nothing has been cached yet. Otherwise the cached value serves until
    // UnwrittenSince reports a later write.
    if (positionStamp_ != 0 && UnwrittenSince(positionStamp_)) return worldPosition_;
    positionStamp_ = LatestVersion();
    worldPosition_ = parent_->TransformPoint(localPosition_);
    return worldPosition_;
}

void Transform::SetPosition(Vector3 world) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
    Touch();
}

Quaternion Transform::rotation() const {
    if (!parent_) return localRotation_;
    if (rotationStamp_ != 0 && UnwrittenSince(rotationStamp_)) return worldRotation_;
    rotationStamp_ = LatestVersion();
    // Products of unit quaternions stay unit to within rounding: one normalisation at the end will do.
    Quaternion world = localRotation_;
    // Each ancestor multiplies from the left, so the root's rotation is applied last.
    for (const Transform* t = parent_; t; t = t->parent_) world = t->localRotation_ * world;
    worldRotation_ = world.normalized();
    return worldRotation_;
}

void Transform::SetRotation(Quaternion world) {
    localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * world : world).normalized();
    Touch();
}

void Transform::SetPositionAndRotation(Vector3 position, Quaternion rotation) {
    // The order is free: each setter converts through the parent alone, so neither disturbs the
    // other's result.
    SetPosition(position);
    SetRotation(rotation);
}

Vector3 Transform::lossyScale() const {
    // Multiplies scales axis by axis and ignores rotations, so under a rotated parent with uneven
    // scale it is only an approximation. Parent (2, 2, 2) with local (1, 3, 1) gives (2, 6, 2).
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

Vector3 Transform::TransformPoint(Vector3 local) const {
    Vector3 p = SelfPoint(local);
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vector3 Transform::InverseTransformPoint(Vector3 world) const {
    // Recursion reaches the root first, so the outermost transform is undone before the inner
    // ones.
    return SelfInversePoint(parent_ ? parent_->InverseTransformPoint(world) : world);
}

Vector3 Transform::TransformVector(Vector3 local) const {
    // Like TransformPoint but without the positions, so a vector is scaled and turned, never
    // moved.
    Vector3 v = localRotation_ * Vector3::Scale(localScale_, local);
    return parent_ ? parent_->TransformVector(v) : v;
}

Vector3 Transform::InverseTransformVector(Vector3 world) const {
    Vector3 v = parent_ ? parent_->InverseTransformVector(world) : world;
    return Vector3::Scale(SafeInverse(localScale_), Quaternion::Inverse(localRotation_) * v);
}

glm::mat4 Transform::localToWorldMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition_.glm()) *
                  glm::mat4_cast(localRotation_.glm()) * glm::scale(glm::mat4(1.0f), localScale_.glm());
    return parent_ ? parent_->localToWorldMatrix() * m : m;
}

void Transform::Translate(Vector3 offset, Space space) {
    SetPosition(position() + (space == Space::Self ? TransformDirection(offset) : offset));
}

void Transform::Rotate(Vector3 eulerDegrees, Space space) {
    Quaternion q = Quaternion::Euler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes; on the left, as below, about the
    // world's axes.
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}

void Transform::Rotate(Vector3 axis, float degrees, Space space) {
    if (space == Space::Self)
        SetLocalRotation(localRotation_ * Quaternion::AngleAxis(degrees, axis));
    else
        SetRotation(Quaternion::AngleAxis(degrees, axis) * rotation());
}

void Transform::LookAt(Vector3 worldTarget, Vector3 worldUp) {
    Vector3 d = worldTarget - position();
    // A target at this very position gives no direction, so the rotation is left as it is.
    if (d.sqrMagnitude() > 0.0f) SetRotation(Quaternion::LookRotation(d, worldUp));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    // IsChildOf also counts the transform itself, so this refuses making it its own parent too.
    if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
    Engine::current().Reparent(*gameObject_, newParent, worldPositionStays);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return &children_[static_cast<size_t>(index)]->transform();
}

int Transform::GetSiblingIndex() const {
    // A root answers 0, the same as a first child.
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == gameObject_) return static_cast<int>(i);
    return 0;
}

// Matches one path part per level: "Arm/Hand" looks for a direct child "Arm", then "Hand" below
// it. If one "Arm" has no "Hand", the search goes on to the next sibling of that name.
Transform* Transform::Find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (auto& child : children_) {
        if (child->destroyed() || child->name() != head) continue;
        if (slash == std::string_view::npos) return &child->transform();
        if (Transform* t = child->transform().Find(path.substr(slash + 1))) return t;
    }
    return nullptr;
}
