#pragma once
// Axis-aligned bounding box stored as centre and half-size.

#include "platform/math/Ray.h"
#include "platform/math/Vec3.h"

namespace platform {

struct Bounds {
    Vec3 center;  // centre point (m)
    Vec3 extents; // half the size along each axis (m), non-negative

    constexpr Bounds() = default;
    // size is the full edge length along each axis (m).
    constexpr Bounds(const Vec3& center_, const Vec3& size) : center(center_), extents(size * 0.5f) {}

    constexpr Vec3 size() const { return extents * 2.0f; }
    constexpr void setSize(const Vec3& size) { extents = size * 0.5f; }
    constexpr Vec3 min() const { return center - extents; }
    constexpr Vec3 max() const { return center + extents; }
    constexpr void setMinMax(const Vec3& mn, const Vec3& mx) {
        extents = (mx - mn) * 0.5f;
        center = mn + extents;
    }

    // Grows the box just enough to hold the point / the other box.
    constexpr void encapsulate(const Vec3& point) { setMinMax(Vec3::min(min(), point), Vec3::max(max(), point)); }
    constexpr void encapsulate(const Bounds& other) {
        encapsulate(other.center - other.extents);
        encapsulate(other.center + other.extents);
    }
    // Grows the size (not the half-size) by amount (m) on every axis.
    constexpr void expand(float amount) { extents += Vec3(amount, amount, amount) * 0.5f; }
    constexpr void expand(const Vec3& amount) { extents += amount * 0.5f; }

    // Inclusive: points on the faces are inside.
    constexpr bool contains(const Vec3& p) const {
        const Vec3 mn = min(), mx = max();
        return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
    }
    // Nearest point of the box (the point itself when inside).
    constexpr Vec3 closestPoint(const Vec3& p) const { return Vec3::max(min(), Vec3::min(p, max())); }
    // Squared distance (m^2) from the point to the box; 0 inside.
    constexpr float sqrDistance(const Vec3& p) const { return (closestPoint(p) - p).sqrMagnitude(); }
    // Touching boxes intersect.
    constexpr bool intersects(const Bounds& o) const {
        const Vec3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
        return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z && a1.z >= b0.z;
    }
    // Slab test. On a hit, distance (m) along the ray to the entry point (0 when
    // the origin is inside).
    bool intersectRay(const Ray& ray, float& distance) const;
    bool intersectRay(const Ray& ray) const {
        float d;
        return intersectRay(ray, d);
    }

    constexpr bool operator==(const Bounds& o) const { return center == o.center && extents == o.extents; }
    constexpr bool operator!=(const Bounds& o) const { return !(*this == o); }
};

} // namespace platform
