/*
 * Implements the spring smoothing for scalars, angles and vectors, plus the sRGB curves. The
 * scalar and vector springs take their constants from one shared step function, and the angle form
 * only moves its target before calling the scalar one. The spring's only memory is the caller's
 * velocity, which must be passed back on the next call.
 */
#include "platform/math/Scalar.h"

#include "platform/math/Vec2.h"
#include "platform/math/Vec3.h"

#include <algorithm>
#include <cmath>

namespace platform::math {

namespace {

// Spring constants shared by the scalar and vector forms.
struct DampStep {
    float omega; // 1/s
    float decay; // e^(-omega * dt), polynomial approximation
};

DampStep dampStep(float smoothTime, float deltaTime) {
    // The polynomial stands in for e^x without an exp call. With smoothTime 0.5 and deltaTime 0.1,
    // omega is 4, x is 0.4 and decay is about 0.670.
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    return {omega, 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x)};
}

} // namespace

float smoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
    // Time must move forward; a zero or negative step would stall or run the spring backwards.
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const DampStep k = dampStep(smoothTime, deltaTime);

    // Kept because target is pulled closer below when the speed cap applies, while the stop test
    // needs the real one.
    const float originalTarget = target;
    const float maxChange = std::max(0.0f, maxSpeed) * smoothTime;
    const float change = clamp(current - target, -maxChange, maxChange);
    target = current - change;

    // Exact critically damped motion apart from the approximated decay. temp must be computed
    // before the velocity is overwritten. From 0 at rest to 10 with omega 4 and deltaTime 0.1,
    // change is -10, temp -4, velocity about 10.7 and output about 0.62.
    const float temp = (currentVelocity + k.omega * change) * deltaTime;
    currentVelocity = (currentVelocity - k.omega * temp) * k.decay;
    float output = target + (change + temp) * k.decay;

    // Reached or passed the target: stop there instead of overshooting.
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {
        output = originalTarget;
        // Leftover speed would carry the next call past the target.
        currentVelocity = 0.0f;
    }
    return output;
}

float smoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                      float deltaTime) {
    // Replaces target by its nearest equivalent angle: from 350 to 10 it becomes 370. The result
    // is therefore not wrapped into 0..360.
    target = current + deltaAngle(current, target);
    return smoothDamp(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

float gammaToLinear(float value) {
    // The straight segment near black also takes negative input, so pow never sees a negative
    // base.
    if (value <= 0.04045f) return value / 12.92f;
    return std::pow((value + 0.055f) / 1.055f, 2.4f);
}

float linearToGamma(float value) {
    if (value <= 0.0031308f) return value * 12.92f;
    return 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
}

namespace {

template <typename V>
V smoothDampVector(V current, V target, V& velocity, float smoothTime, float maxSpeed, float deltaTime) {
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const DampStep k = dampStep(smoothTime, deltaTime);

    const V originalTarget = target;
    const float maxChange = std::max(0.0f, maxSpeed) * smoothTime;
    V change = current - target;
    const float sq = change.sqrMagnitude();
    // Caps the length, not each component, so the direction survives: (30, 40) with a limit of 5
    // becomes (3, 4). Passing the test means sq is above zero, so the division is defined.
    if (sq > maxChange * maxChange) change = change / std::sqrt(sq) * maxChange;
    target = current - change;

    const V temp = (velocity + change * k.omega) * deltaTime;
    velocity = (velocity - temp * k.omega) * k.decay;
    V output = target + (change + temp) * k.decay;

    // A positive dot product means the output lies beyond the target as seen from current, the
    // vector counterpart of the scalar stop test.
    if (V::dot(originalTarget - current, output - originalTarget) > 0.0f) {
        output = originalTarget;
        velocity = V::zero();
    }
    return output;
}

} // namespace

Vec2 smoothDamp(Vec2 current, Vec2 target, Vec2& currentVelocity, float smoothTime, float maxSpeed, float deltaTime) {
    return smoothDampVector(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& currentVelocity, float smoothTime, float maxSpeed, float deltaTime) {
    return smoothDampVector(current, target, currentVelocity, smoothTime, maxSpeed, deltaTime);
}

} // namespace platform::math
