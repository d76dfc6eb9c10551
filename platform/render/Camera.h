#pragma once
// A camera: the eye the scene is drawn through, and the maths between world, viewport and screen
// points. Scene conventions (left-handed, Y up, +Z forward); the viewport and the screen have their
// origin bottom-left, y up. The maths needs no window: the aspect comes from `Screen`.
#include "platform/core/Component.h"
#include "platform/core/Layers.h"
#include "platform/math/Color.h"
#include "platform/math/Vector.h"

#include <glm/mat4x4.hpp>

#include <cstdint>

enum class CameraClearFlags { Skybox, SolidColor };

class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    uint32_t cullingMask = LayerMask::kEverything;  // layers drawn
    // Skybox: the sky gradient of RenderSettings behind the scene; SolidColor: backgroundColor.
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor = Color(0.19f, 0.30f, 0.47f, 1);
    float depth = 0;

    // The first enabled camera, active in the hierarchy, on an object tagged "MainCamera" (first by the
    // order they were enabled in); null if none.
    static Camera* main();

    // Width over height of the screen.
    float aspect() const;

    // x, y in 0..1 over the viewport (origin bottom-left), z = distance in front of the camera
    // along its forward (negative behind it).
    Vector3 WorldToViewportPoint(Vector3 world) const;
    // x, y in screen pixels (origin bottom-left), z as above.
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // The world point at viewport (x, y) and distance z in front of the camera.
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    // The ray from the camera through a screen pixel: origin on the near plane, dir normalised.
    void ScreenPointToRay(Vector2 screen, Vector3& origin, Vector3& dir) const;

    // World to camera space, in the scene's left-handed convention (+Z in front of the camera).
    glm::mat4 worldToCameraMatrix() const;
    // Camera space (left-handed) to OpenGL clip space; the handedness flip happens here.
    glm::mat4 projectionMatrix() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};
