#pragma once
// Rotations in the scene's convention: left-handed, Y up, +Z forward. Euler angles are degrees applied
// Z (roll), then X (pitch), then Y (yaw); yaw is clockwise seen from above, so yawing +Z by 90 gives +X.
#include "Vector.h"

#include <glm/gtc/quaternion.hpp>

#include <cmath>

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    explicit Quaternion(const glm::quat& q) : x(q.x), y(q.y), z(q.z), w(q.w) {}
    glm::quat glm() const { return glm::quat(w, x, y, z); }

    static constexpr Quaternion identity() { return {}; }

    static Quaternion Euler(float pitch, float yaw, float roll);
    static Quaternion Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    // Rotation whose +Z looks along `forward` and whose +Y is as close to `upwards` as it can be.
    // A zero `forward` gives the identity.
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards = Vector3::up());
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    static Quaternion Inverse(Quaternion q);
    // Normalised linear interpolation; t clamped to 0..1; takes the short way round.
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);
    // Angle in degrees between two rotations, 0..180.
    static float Angle(Quaternion a, Quaternion b);
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

    // Each component in [0, 360).
    Vector3 eulerAngles() const;
    // eulerAngles().y, the heading about the vertical axis, without working out the other two.
    float yaw() const;
    Quaternion normalized() const;

    Quaternion operator*(Quaternion o) const;
    Vector3 operator*(Vector3 v) const;
    constexpr bool operator==(const Quaternion&) const = default;
};

// The products and the normalisation are here, inline: transform chains use them all the time.
inline Quaternion Quaternion::normalized() const {
    float len = std::sqrt(Dot(*this, *this));
    if (len < 1e-12f) return identity();
    const float inverse = 1.0f / len;  // one division instead of four
    return {x * inverse, y * inverse, z * inverse, w * inverse};
}

inline Quaternion Quaternion::operator*(Quaternion o) const { return Quaternion(glm() * o.glm()); }

inline Vector3 Quaternion::operator*(Vector3 v) const { return Vector3(glm() * v.glm()); }

std::ostream& operator<<(std::ostream& os, Quaternion q);
