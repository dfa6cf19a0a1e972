#pragma once
// Unit quaternion rotation in the left-handed engine space (x right, y up,
// z forward). Left-hand rule: a positive angle about an axis turns clockwise
// seen from the axis's tip looking back at the origin (+90 about y takes
// forward to right). Angles in the API are degrees.

#include "platform/math/Scalar.h"
#include "platform/math/Vec3.h"

namespace platform {

struct Quat {
    float x = 0; // vector part, sin(angle/2) * axis
    float y = 0;
    float z = 0;
    float w = 1; // scalar part, cos(angle/2)

    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quat identity() { return {0, 0, 0, 1}; }

    // Euler angles in degrees, applied z first, then x, then y (q = qy * qx * qz).
    static Quat euler(float xDeg, float yDeg, float zDeg);
    static Quat euler(const Vec3& deg) { return euler(deg.x, deg.y, deg.z); }
    // Euler angles (degrees) that rebuild this rotation with euler(), each in [0, 360).
    Vec3 eulerAngles() const;

    // Rotation of deg degrees about axis (need not be unit); identity for a zero axis.
    static Quat angleAxis(float deg, const Vec3& axis);
    // deg in [0, 360]; axis is unit, (1, 0, 0) for the identity.
    void toAngleAxis(float& deg, Vec3& axis) const;

    // Rotation whose forward (+z) is along forward and whose up is as close to
    // up as possible. Identity for a zero forward.
    static Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3::up());
    // Shortest rotation taking direction from onto direction to; identity when either is zero.
    static Quat fromToRotation(const Vec3& from, const Vec3& to);

    // Spherical interpolation, shortest path; t clamped to 0..1.
    static Quat slerp(const Quat& a, const Quat& b, float t);
    static Quat slerpUnclamped(const Quat& a, const Quat& b, float t);
    // Normalised linear interpolation, shortest path; t clamped to 0..1.
    static Quat lerp(const Quat& a, const Quat& b, float t);
    static Quat lerpUnclamped(const Quat& a, const Quat& b, float t);
    // Turns from toward to by at most maxDeg degrees (never past to).
    static Quat rotateTowards(const Quat& from, const Quat& to, float maxDeg);
    static Quat inverse(const Quat& q);
    // Angle in degrees (0..180) between the two rotations.
    static float angle(const Quat& a, const Quat& b);
    static constexpr float dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

    // Unit length; identity when the quaternion is too short to normalise.
    // Inline: every world pose and matrix rebuild takes one.
    Quat normalized() const {
        const float n = std::sqrt(dot(*this, *this));
        if (n < 1e-6f) return identity();
        return {x / n, y / n, z / n, w / n};
    }
    void normalize() { *this = normalized(); }

    // Composition: (a * b) applies b first, then a.
    friend constexpr Quat operator*(const Quat& a, const Quat& b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    // Rotates a vector.
    friend constexpr Vec3 operator*(const Quat& q, const Vec3& v) {
        // v + 2w(u x v) + 2u x (u x v), u = vector part.
        const Vec3 u{q.x, q.y, q.z};
        const Vec3 t = Vec3::cross(u, v) * 2.0f;
        return v + t * q.w + Vec3::cross(u, t);
    }
    Quat& operator*=(const Quat& o) { *this = *this * o; return *this; }

    // Approximate: true when dot > 1 - 1e-6. q and -q (the same rotation) compare
    // unequal; use sameRotation() to compare rotations regardless of sign.
    friend constexpr bool operator==(const Quat& a, const Quat& b) { return dot(a, b) > 1.0f - 1e-6f; }
    friend constexpr bool operator!=(const Quat& a, const Quat& b) { return !(a == b); }
    static constexpr bool sameRotation(const Quat& a, const Quat& b) {
        const float d = dot(a, b);
        return (d < 0 ? -d : d) > 1.0f - 1e-6f;
    }
    // Exact component comparison.
    constexpr bool identical(const Quat& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};

} // namespace platform
