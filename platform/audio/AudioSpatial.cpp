#include "platform/audio/AudioSpatial.h"

#include <algorithm>
#include <cmath>

namespace platform::audio {

namespace {
constexpr float kMinDistanceFloor = 0.001f; // m
constexpr float kMaxClosingSpeed = 0.5f * kSpeedOfSound; // m/s
constexpr float kFlatRadius = 100.0f; // m: a sphere this wide around a source 1 m away sounds even everywhere
} // namespace

float distanceAttenuation(AudioRolloffMode mode, float minDistance, float maxDistance, float distance) {
    const float lo = std::max(minDistance, kMinDistanceFloor);
    const float hi = std::max(maxDistance, lo);
    const float d = math::clamp(distance, lo, hi);
    switch (mode) {
    case AudioRolloffMode::Linear:
        return hi > lo ? 1.0f - (d - lo) / (hi - lo) : 1.0f;
    case AudioRolloffMode::Logarithmic:
        break;
    }
    return lo / d;
}

float dopplerFactor(const Vec3& sourcePosition, const Vec3& sourceVelocity, const Vec3& listenerPosition,
                    const Vec3& listenerVelocity, float dopplerLevel) {
    if (dopplerLevel <= 0.0f) return 1.0f;
    const Vec3 toListener = listenerPosition - sourcePosition;
    const float distance = toListener.magnitude();
    if (distance < 1e-4f) return 1.0f;
    const Vec3 u = toListener / distance;
    // Closing speeds: the source toward the listener, the listener toward the source.
    const float sourceClosing =
        math::clamp(dopplerLevel * Vec3::dot(sourceVelocity, u), -kMaxClosingSpeed, kMaxClosingSpeed);
    const float listenerClosing =
        math::clamp(-dopplerLevel * Vec3::dot(listenerVelocity, u), -kMaxClosingSpeed, kMaxClosingSpeed);
    return (kSpeedOfSound + listenerClosing) / (kSpeedOfSound - sourceClosing);
}

RelativePlacement placeRelative(const ListenerPose& listener, const Vec3& sourcePosition) {
    RelativePlacement out;
    const Vec3 local = Quat::inverse(listener.rotation) * (sourcePosition - listener.position);
    out.distance = local.magnitude();
    if (out.distance > 1e-5f) out.direction = local / out.distance;
    return out;
}

float spreadRadius(float spatialBlend) {
    // The device spreads a sound sphere of radius r at 1 m over an arc of
    // 2·asin(r) while r < 1 and of 360° - 180°/r beyond; the blend asks for
    // an arc of (1 - b)·360°.
    const double arc = (1.0 - math::clamp01(spatialBlend)) * 2.0 * M_PI; // rad
    const double radius = arc <= M_PI ? std::sin(arc / 2.0) : 1.0 / std::max(2.0 - arc / M_PI, 1.0 / kFlatRadius);
    return static_cast<float>(std::min<double>(radius, kFlatRadius));
}

} // namespace platform::audio
