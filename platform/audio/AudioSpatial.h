#pragma once
// The listener-relative part of positional sound, as plain functions: how
// loud a source is at a distance, how much its pitch shifts with motion,
// and where it sits around the listener. The engine feeds the results to
// the device; nothing here touches it.
//
// Frames: world space as everywhere (left-handed, y up, z forward, m). The
// listener frame is the listener object's: x right, y up, z ahead.

#include "platform/math/Math.h"

namespace platform {

enum class AudioRolloffMode { Logarithmic, Linear };

namespace audio {

constexpr float kSpeedOfSound = 343.3f; // m/s

// Gain 0..1 at distance d (m) from a source heard fully up to minDistance.
//   Logarithmic: min / clamp(d, min, max), so each doubling of the distance
//                halves the gain; beyond max the gain stays at min / max.
//   Linear:      1 - (clamp(d, min, max) - min) / (max - min), silent at max.
// min is taken as at least 1 mm and max as at least min.
float distanceAttenuation(AudioRolloffMode mode, float minDistance, float maxDistance, float distance);

// Pitch factor of a moving source heard by a moving listener (velocities in
// m/s, world). 1 when both stand still or dopplerLevel is 0; above 1 while
// they close in. Each closing speed is capped at half the speed of sound so
// a teleport cannot run the factor away.
float dopplerFactor(const Vec3& sourcePosition, const Vec3& sourceVelocity, const Vec3& listenerPosition,
                    const Vec3& listenerVelocity, float dopplerLevel);

// The listener pose the device hears from.
struct ListenerPose {
    Vec3 position;
    Quat rotation;
    Vec3 velocity; // m/s
};

// Where a source is, in the listener frame: the unit direction to it (ahead
// when it sits on the listener) and its distance (m).
struct RelativePlacement {
    Vec3 direction = Vec3::forward();
    float distance = 0.0f;
};
RelativePlacement placeRelative(const ListenerPose& listener, const Vec3& sourcePosition);

// How wide a source spreads around the listener for a spatial blend b in
// 0..1: over an arc of (1 - b)·360°, so 1 (positional) is a point and 0
// (flat) all around, even on every speaker. Returned as the radius of a
// sound sphere 1 m away that the device spreads over that arc.
float spreadRadius(float spatialBlend);

} // namespace audio
} // namespace platform
