#pragma once
// Scalar helpers shared by the vector, rotation and gameplay code. Angles are
// in degrees unless a name says otherwise.

#include <cmath>
#include <cstdint>
#include <limits>

namespace platform::math {

inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float DEG2RAD = PI / 180.0f;
inline constexpr float RAD2DEG = 180.0f / PI;
// Smallest positive (denormal) float: "strictly greater than zero" tests.
inline constexpr float EPSILON = 1.401298e-45f;
inline constexpr float INF = std::numeric_limits<float>::infinity();

constexpr float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
constexpr float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }

constexpr float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
constexpr float lerp(float a, float b, float t) { return lerpUnclamped(a, b, clamp01(t)); }

// (v - a) / (b - a) clamped to 0..1; 0 for an empty range instead of a division by zero.
constexpr float inverseLerp(float a, float b, float v) {
    return a != b ? clamp01((v - a) / (b - a)) : 0.0f;
}

// +1 for f >= 0 (zero counts as positive), -1 otherwise.
constexpr float sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

inline float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + sign(target - current) * maxDelta;
}

// t wrapped into [0, length). 0 for a non-positive length.
inline float repeat(float t, float length) {
    if (!(length > 0.0f)) return 0.0f;
    return clamp(t - std::floor(t / length) * length, 0.0f, length);
}

// t bounced back and forth between 0 and length.
inline float pingPong(float t, float length) {
    t = repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

// Shortest signed difference from current to target, in (-180, 180].
inline float deltaAngle(float current, float target) {
    float delta = repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

// Interpolates angles the shortest way round; t clamped to 0..1.
inline float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }

inline float moveTowardsAngle(float current, float target, float maxDelta) {
    const float delta = deltaAngle(current, target);
    if (-maxDelta < delta && delta < maxDelta) return target;
    return moveTowards(current, current + delta, maxDelta);
}

// Hermite ease between from and to; t clamped to 0..1.
constexpr float smoothStep(float from, float to, float t) {
    t = clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

// Relative comparison for values of any size, absolute near zero.
inline bool approximately(float a, float b) {
    const float scale = std::fmax(std::fabs(a), std::fabs(b));
    return std::fabs(b - a) < std::fmax(1e-6f * scale, EPSILON * 8.0f);
}

// Round half to even (banker's rounding), independent of the FPU rounding mode.
// Keeps the sign of zero: -0.5 -> -0.
inline float roundToEven(float f) {
    if (!std::isfinite(f)) return f;
    const float lower = std::floor(f);
    const float diff = f - lower;
    float r;
    if (diff < 0.5f) r = lower;
    else if (diff > 0.5f) r = lower + 1.0f;
    else r = std::fmod(lower, 2.0f) == 0.0f ? lower : lower + 1.0f;
    return r == 0.0f ? std::copysign(0.0f, f) : r;
}

// Float to int that saturates at the int range and maps NaN to 0 (a plain cast is undefined there).
inline int saturatingToInt(float f) {
    if (std::isnan(f)) return 0;
    if (f >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (f <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(f);
}

inline int roundToInt(float f) { return saturatingToInt(roundToEven(f)); }
inline int floorToInt(float f) { return saturatingToInt(std::floor(f)); }
inline int ceilToInt(float f) { return saturatingToInt(std::ceil(f)); }

// Critically damped spring toward target (Game Programming Gems 4, 1.10).
// velocity (units/s) is state carried between calls; smoothTime (s) is the rough
// time to reach the target, floored at 0.0001; maxSpeed (units/s) caps the
// approach speed; deltaTime (s). Never overshoots the target. A non-positive
// deltaTime leaves current and velocity unchanged.
float smoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                 float deltaTime);
// As smoothDamp, for angles in degrees, taking the shortest way round.
float smoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                      float deltaTime);

// sRGB transfer functions, per channel, 0..1.
float gammaToLinear(float value);
float linearToGamma(float value);

} // namespace platform::math
