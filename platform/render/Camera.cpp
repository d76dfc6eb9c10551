/*
 * Converts points between world, viewport and screen, and builds the matrices for drawing. The
 * screen methods only scale by the screen size and leave the perspective maths to the viewport
 * methods, which undo each other for points off the camera plane. Enabled cameras sit in the
 * current RenderRegistry, where main() looks for its tag.
 */
#include "Camera.h"

#include "RenderRegistry.h"

#include "platform/core/GameObject.h"
#include "platform/core/Screen.h"
#include "platform/core/Transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace {
// Keeps points on the camera plane from dividing by zero.
constexpr float kMinDepth = 1e-6f;

// Keeps the sign, so a point just behind the camera is still divided by a negative depth: -1e-9
// becomes -1e-6, and 0 becomes 1e-6.
float SafeDepth(float z) { return std::abs(z) < kMinDepth ? (z < 0 ? -kMinDepth : kMinDepth) : z; }
}  // namespace

// The registry holds only live cameras, so finding the main one allocates nothing and scans no scene.
Camera* Camera::main() {
    for (Camera* camera : RenderRegistry::current().cameras)
        if (camera->CompareTag("MainCamera")) return camera;
    return nullptr;
}

void Camera::OnEnable() { RenderRegistry::Add(RenderRegistry::current().cameras, this); }

void Camera::OnDisable() { RenderRegistry::Remove(RenderRegistry::current().cameras, this); }

float Camera::aspect() const {
    return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Transform* t = transform();
    Vector3 local = t->InverseTransformDirection(world - t->position());
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    const float z = SafeDepth(local.z);
    // At 60 degrees tanHalf is about 0.577, so a point 10 ahead and 5.77 up gives y = 0.5 + 0.5 *
    // 5.77 / 5.77 = 1, the top edge. The returned z is the true depth, not the adjusted divisor.
    return {0.5f + 0.5f * local.x / (z * tanHalf * aspect()), 0.5f + 0.5f * local.y / (z * tanHalf), local.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(Screen::width()), v.y * static_cast<float>(Screen::height()), v.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
    Vector3 local((viewport.x * 2 - 1) * tanHalf * aspect() * viewport.z,
                  (viewport.y * 2 - 1) * tanHalf * viewport.z, viewport.z);
    return transform()->position() + transform()->TransformDirection(local);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    return ViewportToWorldPoint({screen.x / static_cast<float>(Screen::width()),
                                 screen.y / static_cast<float>(Screen::height()), screen.z});
}

void Camera::ScreenPointToRay(Vector2 screen, Vector3& origin, Vector3& dir) const {
    origin = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
    // The near-plane point also fixes the direction from the eye, so nearClipPlane must not be 0:
    // origin and camera position would coincide and leave no direction.
    dir = (origin - transform()->position()).normalized();
}

glm::mat4 Camera::worldToCameraMatrix() const {
    const Transform* t = transform();
    // The conjugate equals the inverse only for a unit quaternion. glm::translate multiplies on
    // the right, so a point is first moved by minus the camera position and then turned.
    glm::mat4 inverseRotation = glm::mat4_cast(glm::conjugate(t->rotation().glm()));
    return glm::translate(inverseRotation, -t->position().glm());
}

// Camera space looks along +Z; a left-handed projection maps it to OpenGL's clip space with depth -1..1.
glm::mat4 Camera::projectionMatrix() const {
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}
