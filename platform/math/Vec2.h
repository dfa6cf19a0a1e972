/*
 * Provides a small two-float value type with its arithmetic, length, angle and stepping helpers,
 * and declares the matching spring smoothing. Operations return new vectors, apart from the
 * compound assignments and normalize(), which change the object in place. Length-based helpers
 * build on the squared length and take a root only when they need one, and near-zero lengths are
 * caught before a division.
 */
#pragma once
// 2D vector (UV, screen and planar quantities). Units depend on use.

#include "platform/math/Scalar.h"

#include <cmath>

namespace platform {

struct Vec2 {
    float x = 0; // first component
    float y = 0; // second component

    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vec2 zero() { return {0, 0}; }
    static constexpr Vec2 one() { return {1, 1}; }
    static constexpr Vec2 up() { return {0, 1}; }
    static constexpr Vec2 down() { return {0, -1}; }
    static constexpr Vec2 right() { return {1, 0}; }
    static constexpr Vec2 left() { return {-1, 0}; }

    // Any index other than 0 selects y; there is no range check.
    constexpr float& operator[](int i) { return i == 0 ? x : y; }
    constexpr float operator[](int i) const { return i == 0 ? x : y; }

    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vec2& operator+=(const Vec2& o) { x += o.x; y += o.y; return *this; }
    constexpr Vec2& operator-=(const Vec2& o) { x -= o.x; y -= o.y; return *this; }
    constexpr Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    constexpr Vec2& operator/=(float s) { x /= s; y /= s; return *this; }
    // Exact comparison; use approximately-style checks for computed values.
    constexpr bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    // Written through == so that the two cannot disagree. A vector holding NaN is unequal even to
    // itself.
    constexpr bool operator!=(const Vec2& o) const { return !(*this == o); }

    // Cheaper than magnitude() and usable in constant expressions; compare it with a squared
    // limit.
    constexpr float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // Unit vector, or zero when the vector is too short to have a direction.
    Vec2 normalized() const {
        const float m = magnitude();
        // Written as "greater than" so that a NaN length also yields zero. Callers can test the
        // result against zero() exactly.
        return m > 1e-5f ? *this / m : zero();
    }
    void normalize() { *this = normalized(); }

    static constexpr float dot(const Vec2& a, const Vec2& b) { return a.x * b.x + a.y * b.y; }
    static float distance(const Vec2& a, const Vec2& b) { return (a - b).magnitude(); }
    // t outside 0..1 extrapolates along the line through a and b.
    static constexpr Vec2 lerpUnclamped(const Vec2& a, const Vec2& b, float t) { return a + (b - a) * t; }
    static constexpr Vec2 lerp(const Vec2& a, const Vec2& b, float t) { return lerpUnclamped(a, b, math::clamp01(t)); }
    static constexpr Vec2 scale(const Vec2& a, const Vec2& b) { return {a.x * b.x, a.y * b.y}; }
    // Picks each component separately, so the result may equal neither input: (1, 5) and (3, 2)
    // give (1, 2).
    static constexpr Vec2 min(const Vec2& a, const Vec2& b) { return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y}; }
    static constexpr Vec2 max(const Vec2& a, const Vec2& b) { return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y}; }
    // Unsigned angle in degrees, 0..180; 0 when either vector is zero.
    static float angle(const Vec2& from, const Vec2& to) {
        // The root of the product of squared lengths equals the product of the lengths, with one
        // square root instead of two.
        const float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        if (denom < 1e-15f) return 0.0f;
        // Rounding can push the cosine just past 1 for parallel vectors, and acos would then
        // return NaN.
        return std::acos(math::clamp(dot(from, to) / denom, -1.0f, 1.0f)) * math::RAD2DEG;
    }
    // Angle in degrees, positive when to lies counter-clockwise of from.
    static float signedAngle(const Vec2& from, const Vec2& to) {
        // The 2D cross product supplies the sign: (1, 0) to (0, 1) gives +90. sign(0) is +1, so
        // exactly opposite vectors give +180.
        return angle(from, to) * math::sign(from.x * to.y - from.y * to.x);
    }
    static Vec2 moveTowards(const Vec2& current, const Vec2& target, float maxDelta) {
        const Vec2 d = target - current;
        const float sq = d.sqrMagnitude();
        // Returning target itself makes arrival exact, so callers can compare with ==. The zero
        // test also protects the division below when maxDelta is negative.
        if (sq == 0.0f || (maxDelta >= 0.0f && sq <= maxDelta * maxDelta)) return target;
        // From (0, 0) towards (3, 4) with maxDelta 1 this gives (0.6, 0.8). A negative maxDelta
        // moves away from target.
        return current + d / std::sqrt(sq) * maxDelta;
    }
    static Vec2 clampMagnitude(const Vec2& v, float maxLength) {
        const float sq = v.sqrMagnitude();
        // The test only passes for a non-zero length, so the division is defined: (6, 8) limited
        // to 5 becomes (3, 4).
        if (sq > maxLength * maxLength) return v / std::sqrt(sq) * maxLength;
        return v;
    }
    // normal must be unit length, or the reflected part is scaled wrongly. (1, -1) against (0, 1)
    // gives (1, 1).
    static constexpr Vec2 reflect(const Vec2& dir, const Vec2& normal) { return dir - normal * (2.0f * dot(normal, dir)); }
    // A quarter turn counter-clockwise with y up: (1, 0) becomes (0, 1).
    static constexpr Vec2 perpendicular(const Vec2& v) { return {-v.y, v.x}; }
};

// A free function, because a member operator cannot take the scalar on the left.
constexpr Vec2 operator*(float s, const Vec2& v) { return v * s; }

namespace math {
// velocity (units/s) carried between calls; see the scalar smoothDamp.
Vec2 smoothDamp(Vec2 current, Vec2 target, Vec2& currentVelocity, float smoothTime, float maxSpeed, float deltaTime);
} // namespace math

} // namespace platform
