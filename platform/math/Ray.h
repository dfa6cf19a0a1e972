#pragma once
// Half-line from origin along a unit direction.

#include "platform/math/Vec3.h"

namespace platform {

struct Ray {
    Vec3 origin;                       // start point (m)
    Vec3 direction = Vec3::forward(); // unit direction; zero only if built from a zero vector

    constexpr Ray() = default;
    // Normalises direction (a zero direction stays zero).
    Ray(const Vec3& origin_, const Vec3& direction_) : origin(origin_), direction(direction_.normalized()) {}

    // Point at distance (m) along the ray.
    constexpr Vec3 getPoint(float distance) const { return origin + direction * distance; }
};

} // namespace platform
