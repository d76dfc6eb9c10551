/*
 * Turns collider parameters into two forms of the same geometry: a Bullet shape for the simulation
 * and world-space triangles for nav meshes. Enabling a collider registers it with the physics
 * world and disabling it takes it out. Setters only store the value and report the change through
 * ShapeChanged, so the Bullet shape is rebuilt later, through CreateShape, with the scale of that
 * moment. AppendWorldTriangles reads the parameters and the transform directly and needs no
 * registration.
 */
#include "Collider.h"

#include "BulletConvert.h"
#include "PhysicsTables.h"
#include "PhysicsWorld.h"
#include "Rigidbody.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>

#include <algorithm>
#include <cmath>

namespace {

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Appends a triangle wound so that its normal (by the right-hand cross product of its edges, the
// convention of the nav mesh builder) points along `outward`.
void AddTriangle(std::vector<Vector3>& vertices, std::vector<int>& indices, Vector3 a, Vector3 b, Vector3 c,
                 Vector3 outward) {
    // Only the sign counts, so `outward` need not be of unit length. For a = (0,0,0), b = (1,0,0),
    // c = (0,0,1) the cross product is (0,-1,0); with `outward` up the dot is -1, and swapping b
    // and c turns the normal to (0,1,0). A dot of zero keeps the given order.
    if (Vector3::Dot(Vector3::Cross(b - a, c - a), outward) < 0) std::swap(b, c);
    // Indices count from what the vectors already hold, so several colliders can append to the
    // same pair. Corners are not shared between triangles.
    const int base = static_cast<int>(vertices.size());
    vertices.push_back(a);
    vertices.push_back(b);
    vertices.push_back(c);
    indices.insert(indices.end(), {base, base + 1, base + 2});
}

// A base class rather than a member, and listed first: the mesh is then in place before
// btBvhTriangleMeshShape builds its tree from it, and outlives that shape on destruction. The
// Bullet shape keeps only a plain pointer to it.
struct OwnedMesh {
    std::unique_ptr<btTriangleMesh> mesh;
};
// A triangle-mesh shape that owns its triangles.
struct OwnedMeshShape : OwnedMesh, btBvhTriangleMeshShape {
    explicit OwnedMeshShape(std::unique_ptr<btTriangleMesh> m)
        : OwnedMesh{std::move(m)}, btBvhTriangleMeshShape(mesh.get(), true) {}
};

}  // namespace

// ---- Collider ----------------------------------------------------------------------------------

Collider::~Collider() {
    // Covers a collider destroyed while still registered. The derived part is already gone here,
    // so Unregister must not reach CreateShape or another pure virtual.
    if (world_ && slot_ >= 0) world_->Unregister(*this);
}

void Collider::SetIsTrigger(bool value) {
    if (isTrigger_ == value) return;
    isTrigger_ = value;
    // The geometry is unchanged, but the world learns of the new flag by the same dirty mark as a
    // shape change.
    ShapeChanged();
}

Rigidbody* Collider::attachedRigidbody() const { return PhysicsTables::FindBody(*this); }

void Collider::OnEnable() {
    world_ = &Engine::current().Service<PhysicsWorld>();
    world_->Register(*this);
}

void Collider::OnDisable() {
    if (!world_) return;
    world_->Unregister(*this);
    // Cleared so that a later ShapeChanged or the destructor does not turn to a world this
    // collider has left.
    world_ = nullptr;
}

void Collider::ShapeChanged() {
    // Before registration there is nothing to mark: the stored parameters are read when the shape
    // is first made.
    if (world_ && slot_ >= 0) world_->MarkDirty(*this);
}

// ---- BoxCollider -------------------------------------------------------------------------------

void BoxCollider::SetCenter(Vector3 value) {
    center_ = value;
    ShapeChanged();
}

void BoxCollider::SetSize(Vector3 value) {
    size_ = value;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::CreateShape(Vector3 scale, Vector3& offset) const {
    offset = center_;
    // Absolute values keep the half extents positive under mirrored scales: size (2,1,4) with
    // scale (1,-2,0.5) gives (1,1,1).
    Vector3 half = Vector3::Scale(Abs(size_), Abs(scale)) * 0.5f;
    auto box = std::make_unique<btBoxShape>(ToBt(half));
    // The margin lies inside the box; keep it small against thin boxes.
    float smallest = std::min({half.x, half.y, half.z});
    // A half thickness of 0.05 gets a margin of 0.005; from 0.4 upwards the cap of 0.04 applies.
    box->setMargin(std::min(0.04f, smallest * 0.1f));
    return box;
}

void BoxCollider::AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const {
    const Transform& t = *transform();
    Vector3 h = size_ * 0.5f;
    auto corner = [&](int i) {
        // The bits of `i` choose the sides: corner 5 (binary 101) is +x, -y, +z.
        return t.TransformPoint(center_ +
                                Vector3{i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
    };
    // Faces as corner quads (bit 0 = +x, bit 1 = +y, bit 2 = +z) with their local normals.
    static constexpr int kFaces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                         {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
    static constexpr Vector3 kNormals[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                            {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    // Each quad is split along its q[0]-q[2] diagonal, which makes 12 triangles in all. The corner
    // lists only have to go round the face in either direction, as AddTriangle settles the
    // winding.
    for (int f = 0; f < 6; ++f) {
        Vector3 outward = t.TransformVector(kNormals[f]);
        Vector3 q[4];
        for (int k = 0; k < 4; ++k) q[k] = corner(kFaces[f][k]);
        AddTriangle(vertices, indices, q[0], q[1], q[2], outward);
        AddTriangle(vertices, indices, q[0], q[2], q[3], outward);
    }
}

// ---- SphereCollider ----------------------------------------------------------------------------

void SphereCollider::SetCenter(Vector3 value) {
    center_ = value;
    ShapeChanged();
}

void SphereCollider::SetRadius(float value) {
    radius_ = value;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::CreateShape(Vector3 scale, Vector3& offset) const {
    offset = center_;
    Vector3 s = Abs(scale);
    // A sphere cannot stretch, so the largest axis decides: radius 0.5 under scale (1,3,-2)
    // becomes 1.5.
    return std::make_unique<btSphereShape>(std::fabs(radius_) * std::max({s.x, s.y, s.z}));
}

void SphereCollider::AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const {
    constexpr int kRings = 8, kSegments = 12;
    // The world radius is the scaled one, as the physics shape has it.
    Vector3 s = Abs(transform()->lossyScale());
    float r = radius_ * std::max({s.x, s.y, s.z});
    auto point = [&](int ring, int segment) {
        // theta runs from the +Y pole at ring 0 to the -Y pole at ring 8; phi goes round the Y
        // axis.
        float theta = Mathf::PI * ring / kRings, phi = 2 * Mathf::PI * segment / kSegments;
        return Vector3{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)} * r;
    };
    // Build in a frame without scale: world = position + rotation * (scaled centre + point).
    const Transform& t = *transform();
    Vector3 centre = t.TransformPoint(center_);
    Quaternion rot = t.rotation();
    for (int ring = 0; ring < kRings; ++ring) {
        for (int seg = 0; seg < kSegments; ++seg) {
            Vector3 p00 = point(ring, seg), p01 = point(ring, seg + 1), p10 = point(ring + 1, seg),
                    p11 = point(ring + 1, seg + 1);
            // Seen from the sphere's centre, the middle of a patch lies in the direction the patch
            // faces.
            Vector3 outward = rot * ((p00 + p01 + p10 + p11) * 0.25f);
            auto w = [&](Vector3 p) { return centre + rot * p; };
            // At the poles one edge of the patch shrinks to a point, so the triangle that would
            // have no area is left out there: the first at ring 0, the second at the last ring.
            // That leaves 168 triangles.
            if (ring > 0) AddTriangle(vertices, indices, w(p00), w(p01), w(p11), outward);
            if (ring + 1 < kRings) AddTriangle(vertices, indices, w(p00), w(p11), w(p10), outward);
        }
    }
}

// ---- CapsuleCollider ---------------------------------------------------------------------------

void CapsuleCollider::SetCenter(Vector3 value) {
    center_ = value;
    ShapeChanged();
}

void CapsuleCollider::SetRadius(float value) {
    radius_ = value;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float value) {
    height_ = value;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    // The value later indexes the scale vector, so it must stay within 0 to 2; 5 becomes 2 and -1
    // becomes 0.
    direction_ = std::clamp(axis, 0, 2);
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::CreateShape(Vector3 scale, Vector3& offset) const {
    offset = center_;
    Vector3 s = Abs(scale);
    float axisScale = s[direction_];
    float across = direction_ == 0   ? std::max(s.y, s.z)
                   : direction_ == 1 ? std::max(s.x, s.z)
                                     : std::max(s.x, s.y);
    float r = std::fabs(radius_) * across;
    // Bullet's capsule height is the cylinder alone, while `height_` includes the caps. Radius 0.5
    // and height 2 along Y under scale (1,2,1) give r = 0.5 and a cylinder of 4 - 1 = 3. A height
    // below two radii gives 0, which leaves a sphere.
    float cylinder = std::max(0.0f, std::fabs(height_) * axisScale - 2 * r);
    if (direction_ == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
    if (direction_ == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
    return std::make_unique<btCapsuleShape>(r, cylinder);
}

void CapsuleCollider::AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const {
    constexpr int kHalfRings = 4, kSegments = 12;
    Vector3 s = Abs(transform()->lossyScale());
    float axisScale = s[direction_];
    float across = direction_ == 0   ? std::max(s.y, s.z)
                   : direction_ == 1 ? std::max(s.x, s.z)
                                     : std::max(s.x, s.y);
    float r = radius_ * across;
    // Half the cylinder length of CreateShape: the same capsule of radius 0.5 and scaled height 4
    // gives 1.5.
    float halfCylinder = std::max(0.0f, height_ * axisScale * 0.5f - r);
    // Points of a Y capsule, then turned onto the capsule's axis.
    auto onAxis = [&](Vector3 p) {
        // Swapping two coordinates mirrors the points and would reverse the winding; AddTriangle
        // sets it from `outward` afterwards, so this does no harm.
        if (direction_ == 0) return Vector3{p.y, p.x, p.z};
        if (direction_ == 2) return Vector3{p.x, p.z, p.y};
        return p;
    };
    auto point = [&](int ring, int segment) {
        int cap = ring <= kHalfRings ? ring : ring - 1;  // the equator ring appears twice: the cylinder
        // Rings 4 and 5 both get cap 4, a right angle from the pole, but sit at +halfCylinder and
        // -halfCylinder; the band between them is the cylinder wall.
        float theta = Mathf::PI * cap / (2 * kHalfRings), phi = 2 * Mathf::PI * segment / kSegments;
        float y = std::cos(theta) * r + (ring <= kHalfRings ? halfCylinder : -halfCylinder);
        return onAxis({std::sin(theta) * std::cos(phi) * r, y, std::sin(theta) * std::sin(phi) * r});
    };
    const Transform& t = *transform();
    Vector3 centre = t.TransformPoint(center_);
    Quaternion rot = t.rotation();
    // Counts bands, not rings of points: four for each cap and one for the cylinder, between
    // points of rings 0 to 9.
    const int rings = 2 * kHalfRings + 1;
    for (int ring = 0; ring < rings; ++ring) {
        for (int seg = 0; seg < kSegments; ++seg) {
            Vector3 p00 = point(ring, seg), p01 = point(ring, seg + 1), p10 = point(ring + 1, seg),
                    p11 = point(ring + 1, seg + 1);
            Vector3 mid = (p00 + p01 + p10 + p11) * 0.25f;
            Vector3 axis = onAxis({0, 1, 0});
            // Taking out the part along the axis leaves the direction away from it, which is how
            // the wall faces. The two end bands face mostly along the axis, so they use the whole
            // midpoint instead.
            Vector3 outward = rot * (mid - axis * Vector3::Dot(mid, axis));
            if (ring == 0 || ring + 1 == rings) outward = rot * mid;
            auto w = [&](Vector3 p) { return centre + rot * p; };
            if (ring > 0) AddTriangle(vertices, indices, w(p00), w(p01), w(p11), outward);
            if (ring + 1 < rings) AddTriangle(vertices, indices, w(p00), w(p11), w(p10), outward);
        }
    }
}

// ---- MeshCollider ------------------------------------------------------------------------------

bool MeshCollider::SetMesh(std::vector<Vector3> vertices, std::vector<int> indices) {
    // Both checks come before any member is touched, so a refused mesh leaves the old one whole.
    // CreateShape and AppendWorldTriangles index `vertices_` unchecked and rely on them. An empty
    // index list passes and clears the mesh.
    if (indices.size() % 3 != 0) {
        Debug::LogError("MeshCollider '{}': {} indices do not make whole triangles", gameObject()->name(),
                        indices.size());
        return false;
    }
    for (int i : indices) {
        if (i < 0 || i >= static_cast<int>(vertices.size())) {
            Debug::LogError("MeshCollider '{}': index {} is outside the {} vertices", gameObject()->name(), i,
                            vertices.size());
            return false;
        }
    }
    vertices_ = std::move(vertices);
    indices_ = std::move(indices);
    ShapeChanged();
    return true;
}

std::unique_ptr<btCollisionShape> MeshCollider::CreateShape(Vector3 scale, Vector3& offset) const {
    offset = Vector3::zero();
    // No triangles means no shape, and the caller gets null.
    if (indices_.empty()) return nullptr;
    auto mesh = std::make_unique<btTriangleMesh>();
    for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
        // The signed scale goes into the vertices, so a mirrored object gets a mirrored mesh.
        // addTriangle copies the points; the shape does not depend on `vertices_` afterwards.
        mesh->addTriangle(ToBt(Vector3::Scale(vertices_[indices_[i]], scale)),
                          ToBt(Vector3::Scale(vertices_[indices_[i + 1]], scale)),
                          ToBt(Vector3::Scale(vertices_[indices_[i + 2]], scale)));
    }
    return std::make_unique<OwnedMeshShape>(std::move(mesh));
}

void MeshCollider::AppendWorldTriangles(std::vector<Vector3>& vertices, std::vector<int>& indices) const {
    // Collision meshes are two-sided: each triangle faces up so that level floors are walkable
    // whichever way they were wound.
    const Transform& t = *transform();
    // A triangle standing exactly upright has a dot of zero with up and keeps its own winding.
    for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
        AddTriangle(vertices, indices, t.TransformPoint(vertices_[indices_[i]]),
                    t.TransformPoint(vertices_[indices_[i + 1]]),
                    t.TransformPoint(vertices_[indices_[i + 2]]), Vector3::up());
    }
}
