#pragma once
// 3D vector. Left-handed engine space: x right, y up, z forward.
// Units depend on use (m, m/s, degrees for euler triples, ...).

#include "platform/math/Scalar.h"

#include <cmath>

namespace platform {

struct Vec3 {
    float x = 0; // right
    float y = 0; // up
    float z = 0; // forward

    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vec3 zero() { return {0, 0, 0}; }
    static constexpr Vec3 one() { return {1, 1, 1}; }
    static constexpr Vec3 up() { return {0, 1, 0}; }
    static constexpr Vec3 down() { return {0, -1, 0}; }
    static constexpr Vec3 forward() { return {0, 0, 1}; }
    static constexpr Vec3 back() { return {0, 0, -1}; }
    static constexpr Vec3 right() { return {1, 0, 0}; }
    static constexpr Vec3 left() { return {-1, 0, 0}; }

    // 0 = x, 1 = y, anything else = z.
    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    constexpr Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    constexpr Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr Vec3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    // Exact comparison; use approximately() for computed values.
    constexpr bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const Vec3& o) const { return !(*this == o); }

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Unit vector, or zero when the vector is too short to have a direction.
    Vec3 normalized() const {
        const float m = magnitude();
        return m > 1e-5f ? *this / m : zero();
    }
    void normalize() { *this = normalized(); }

    static constexpr float dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The usual formula; in this left-handed space cross(right, up) = forward.
    static constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float distance(const Vec3& a, const Vec3& b) { return (a - b).magnitude(); }
    static constexpr Vec3 lerpUnclamped(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
    static constexpr Vec3 lerp(const Vec3& a, const Vec3& b, float t) { return lerpUnclamped(a, b, math::clamp01(t)); }
    static constexpr Vec3 scale(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static constexpr Vec3 min(const Vec3& a, const Vec3& b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
    }
    static constexpr Vec3 max(const Vec3& a, const Vec3& b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
    }

    // Unsigned angle in degrees, 0..180; 0 when either vector is zero.
    static float angle(const Vec3& from, const Vec3& to) {
        const float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        if (denom < 1e-15f) return 0.0f;
        return std::acos(math::clamp(dot(from, to) / denom, -1.0f, 1.0f)) * math::RAD2DEG;
    }
    // angle() signed by the turn's direction about axis: positive when turning
    // from -> to is a positive (left-hand rule) rotation about axis.
    static float signedAngle(const Vec3& from, const Vec3& to, const Vec3& axis) {
        return angle(from, to) * math::sign(dot(axis, cross(from, to)));
    }
    // Component of v along onNormal; zero for a zero normal.
    static Vec3 project(const Vec3& v, const Vec3& onNormal) {
        const float sq = onNormal.sqrMagnitude();
        if (sq < 1e-30f) return zero();
        return onNormal * (dot(v, onNormal) / sq);
    }
    static Vec3 projectOnPlane(const Vec3& v, const Vec3& planeNormal) { return v - project(v, planeNormal); }
    // Steps current toward target by at most maxDelta (same units as the vectors).
    static Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
        const Vec3 d = target - current;
        const float sq = d.sqrMagnitude();
        if (sq == 0.0f || (maxDelta >= 0.0f && sq <= maxDelta * maxDelta)) return target;
        return current + d / std::sqrt(sq) * maxDelta;
    }
    static Vec3 clampMagnitude(const Vec3& v, float maxLength) {
        const float sq = v.sqrMagnitude();
        if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
        return v;
    }
    // Mirrors dir about the plane with the given unit normal.
    static constexpr Vec3 reflect(const Vec3& dir, const Vec3& normal) { return dir - normal * (2.0f * dot(normal, dir)); }
    // Component-wise approximate equality (math::approximately).
    static bool approximately(const Vec3& a, const Vec3& b) {
        return math::approximately(a.x, b.x) && math::approximately(a.y, b.y) && math::approximately(a.z, b.z);
    }
};

constexpr Vec3 operator*(float s, const Vec3& v) { return v * s; }

namespace math {
// velocity (units/s) carried between calls; the change vector's length is capped
// by maxSpeed x smoothTime. See the scalar smoothDamp.
Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& currentVelocity, float smoothTime, float maxSpeed, float deltaTime);
} // namespace math

} // namespace platform
