/*
 * Four-float value type whose arithmetic returns new values or changes the object in place,
 * component by component. Everything is constexpr except what needs a square root: magnitude,
 * normalized and distance. w is treated like the other three components throughout, so lengths,
 * dot products and comparisons include it, and there is no perspective divide.
 */
#pragma once
// 4D vector: homogeneous points, matrix columns, shader-style parameters.

#include "platform/math/Scalar.h"
#include "platform/math/Vec3.h"

#include <cmath>

namespace platform {

struct Vec4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;

    constexpr Vec4() = default;
    constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vec4(const Vec3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    static constexpr Vec4 zero() { return {0, 0, 0, 0}; }
    static constexpr Vec4 one() { return {1, 1, 1, 1}; }

    // Index 0, 1 and 2 pick x, y and z; every other value, including negative ones, falls through
    // to w without a check.
    constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
    constexpr Vec3 xyz() const { return {x, y, z}; }

    constexpr Vec4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Vec4 operator+(const Vec4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
    constexpr Vec4 operator-(const Vec4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
    constexpr Vec4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr Vec4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
    constexpr Vec4& operator+=(const Vec4& o) { x += o.x; y += o.y; z += o.z; w += o.w; return *this; }
    constexpr Vec4& operator-=(const Vec4& o) { x -= o.x; y -= o.y; z -= o.z; w -= o.w; return *this; }
    constexpr Vec4& operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    constexpr Vec4& operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
    // Exact float comparison without a tolerance; a NaN component makes a vector unequal even to
    // itself.
    constexpr bool operator==(const Vec4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    constexpr bool operator!=(const Vec4& o) const { return !(*this == o); }

    constexpr float sqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    Vec4 normalized() const {
        const float m = magnitude();
        // Lengths up to 1e-5 give the zero vector, which avoids dividing by zero, so callers can't
        // rely on a unit result.
        return m > 1e-5f ? *this / m : zero();
    }

    static constexpr float dot(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // t outside 0..1 extrapolates: from x = 2 to x = 4, t = 1.5 gives 2 + 2 * 1.5 = 5, where lerp
    // stops at 4.
    static constexpr Vec4 lerpUnclamped(const Vec4& a, const Vec4& b, float t) { return a + (b - a) * t; }
    static constexpr Vec4 lerp(const Vec4& a, const Vec4& b, float t) { return lerpUnclamped(a, b, math::clamp01(t)); }
    static float distance(const Vec4& a, const Vec4& b) { return (a - b).magnitude(); }
};

constexpr Vec4 operator*(float s, const Vec4& v) { return v * s; }

} // namespace platform
