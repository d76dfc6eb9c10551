/*
 * Provides plain value types of two and three floats: the arithmetic operators return new vectors,
 * and the compound assignments are built from those operators. Lengths, distances and normalising
 * all go through sqrMagnitude. The glm constructors and glm() copy the components across to and
 * from the maths library. One threshold decides, for both types, when a vector is too short to
 * have a direction. Short or often used formulas are inline here; the rest are defined in the
 * source file.
 */
#pragma once
// Vectors in the scene's convention: left-handed, Y up, +Z forward, +X right.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cmath>
#include <ostream>

struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    // Explicit, so a glm vector does not turn into this type unnoticed in an expression.
    constexpr explicit Vector2(const glm::vec2& v) : x(v.x), y(v.y) {}
    constexpr glm::vec2 glm() const { return {x, y}; }

    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
    static constexpr Vector2 up() { return {0, 1}; }
    static constexpr Vector2 right() { return {1, 0}; }

    // Enough for comparing lengths without a square root: a vector is longer than 5 when this
    // exceeds 25.
    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vector2 normalized() const;

    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b);
    // Unsigned angle in degrees, 0..180.
    static float Angle(Vector2 from, Vector2 to);
    // Signed angle in degrees, positive counter-clockwise.
    static float SignedAngle(Vector2 from, Vector2 to);
    static Vector2 Lerp(Vector2 a, Vector2 b, float t);
    static Vector2 ClampMagnitude(Vector2 v, float maxLength);

    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    // Zero is not checked: dividing by it gives infinities or NaN, so a length has to be tested
    // first, as normalized does.
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { return *this = *this + o; }
    Vector2& operator-=(Vector2 o) { return *this = *this - o; }
    Vector2& operator*=(float s) { return *this = *this * s; }
    // Exact comparison: the game's algorithms compare stored values, not nearby ones.
    constexpr bool operator==(const Vector2&) const = default;
};
// Lets the factor stand on the left, which a member operator cannot offer.
constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr explicit Vector3(const glm::vec3& v) : x(v.x), y(v.y), z(v.z) {}
    constexpr glm::vec3 glm() const { return {x, y, z}; }

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }

    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Zero for vectors too short to have a direction.
    Vector3 normalized() const;

    // For unit vectors this is the cosine of the angle between them: 1 when aligned, 0 at right
    // angles, -1 when opposed.
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vector3 Cross(Vector3 a, Vector3 b);
    static float Distance(Vector3 a, Vector3 b);
    // Unsigned angle in degrees, 0..180; 0 when either vector is zero.
    static float Angle(Vector3 from, Vector3 to);
    // Angle in degrees from `from` to `to`, positive when turning clockwise about `axis` seen from its tip
    // down (so about +Y, turning from +Z to +X is +90).
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
    static Vector3 Lerp(Vector3 a, Vector3 b, float t);  // t clamped to 0..1
    // t is taken as it is, so 1.5 lands half the distance beyond b and -1 lands as far behind a.
    static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t);
    // Stops at the target instead of passing it: with a step of 2, (0, 0, 0) towards (0, 0, 5)
    // gives (0, 0, 2), and towards (0, 0, 1) gives (0, 0, 1).
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
    static Vector3 Project(Vector3 v, Vector3 onNormal);
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
    static Vector3 ClampMagnitude(Vector3 v, float maxLength);
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    // Works on each component separately, so the result may be neither input: (1, 5, 0) and (2, 3,
    // 0) give (1, 3, 0).
    static Vector3 Min(Vector3 a, Vector3 b);
    static Vector3 Max(Vector3 a, Vector3 b);

    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    Vector3& operator-=(Vector3 o) { return *this = *this - o; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    Vector3& operator/=(float s) { return *this = *this / s; }
    constexpr bool operator==(const Vector3&) const = default;
    // Every index other than 0 and 1 reads z, out-of-range ones included. It returns a copy, so
    // components cannot be assigned through it.
    constexpr float operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

// Shorter vectors normalise to zero.
inline constexpr float kVectorNormalizeEpsilon = 1e-5f;

// Inline, as every step of robots, aiming and navigation takes them.
inline Vector3 Vector3::normalized() const {
    float m = magnitude();
    // The short case returns exactly zero(), which is what lets Quaternion test a normalised
    // vector with == to find one without a direction.
    return m > kVectorNormalizeEpsilon ? *this / m : zero();
}

inline Vector3 Vector3::Cross(Vector3 a, Vector3 b) {
    // The order of the operands sets the sign: up with forward gives +X, forward with up gives -X.
    // Parallel or zero inputs have no perpendicular and give zero, apart from rounding.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float Vector3::Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }

std::ostream& operator<<(std::ostream& os, Vector2 v);
std::ostream& operator<<(std::ostream& os, Vector3 v);
