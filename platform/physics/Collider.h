#pragma once
// Collision shapes. A collider joins the physics world of its engine while it is enabled and its
// object is active, and leaves it otherwise; an inactive object neither collides nor is hit. It
// belongs to the nearest Rigidbody on its object or a parent; without one it is static, and moving
// its transform from code moves it (the new place takes effect at the next step or query).
// Its layer is its object's layer. Shapes are given in the object's local space and scaled by the
// object's lossy scale.
#include "platform/core/Component.h"
#include "platform/math/Vector.h"

#include <cstdint>
#include <memory>
#include <vector>

class PhysicsWorld;
class Rigidbody;
class btCollisionShape;

class Collider : public Component {
public:
    ~Collider() override;

    // A trigger takes part in no collision response; it reports contacts with OnTriggerEnter.
    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool value);

    // The body this collider moves with, or null when it is static.
    Rigidbody* attachedRigidbody() const;

    // Triangles approximating the shape's surface in world space, appended to `vertices` and
    // `indices` (three indices per triangle, into `vertices`). Used to build nav meshes.
    virtual void AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const = 0;

protected:
    Collider() = default;
    void OnEnable() override;
    void OnDisable() override;

    // Call after changing a shape parameter.
    void ShapeChanged();

private:
    friend class PhysicsWorld;
    friend class PhysicsTables;
    friend class BodyCompounds;
    // A new Bullet shape for the given lossy scale, centred on the collider's shape frame; `offset` is
    // where that frame sits in the object's local space (before scale).
    virtual std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale, Vector3& offset) const = 0;

    bool isTrigger_ = false;
    PhysicsWorld* world_ = nullptr;
    int slot_ = -1;  // index in the world's collider table, -1 while not registered
};

// An axis-aligned box in the object's local space.
class BoxCollider : public Collider {
public:
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 value);
    Vector3 size() const { return size_; }  // full edge lengths, local units
    void SetSize(Vector3 value);

    void AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override;

private:
    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale, Vector3& offset) const override;
    Vector3 center_;
    Vector3 size_ = Vector3::one();
};

class SphereCollider : public Collider {
public:
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 value);
    // Local units; scaled by the largest axis of the lossy scale.
    float radius() const { return radius_; }
    void SetRadius(float value);

    void AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override;

private:
    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale, Vector3& offset) const override;
    Vector3 center_;
    float radius_ = 0.5f;
};

// A capsule along one local axis: `height` is the full length, caps included.
class CapsuleCollider : public Collider {
public:
    Vector3 center() const { return center_; }
    void SetCenter(Vector3 value);
    float radius() const { return radius_; }
    void SetRadius(float value);
    float height() const { return height_; }
    void SetHeight(float value);
    // 0 = X, 1 = Y, 2 = Z.
    int direction() const { return direction_; }
    void SetDirection(int axis);

    void AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override;

private:
    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale, Vector3& offset) const override;
    Vector3 center_;
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

// A triangle mesh in the object's local space, for level geometry (static or kinematic); on a
// dynamic body it collides with convex shapes only.
class MeshCollider : public Collider {
public:
    // Three indices per triangle into `vertices`; a mesh with an index out of range is refused
    // (false, one error line) and the collider keeps its previous mesh.
    bool SetMesh(std::vector<Vector3> vertices, std::vector<int> indices);
    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<int>& indices() const { return indices_; }

    void AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const override;

private:
    std::unique_ptr<btCollisionShape> CreateShape(Vector3 scale, Vector3& offset) const override;
    std::vector<Vector3> vertices_;
    std::vector<int> indices_;
};
