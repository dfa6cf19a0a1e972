#pragma once
// Closest-point helpers for collider queries.

#include "platform/math/Math.h"

#include <vector>

namespace platform::physics_detail {

Vec3 closestOnSegment(const Vec3& p, const Vec3& a, const Vec3& b);
Vec3 closestOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c);
// Nearest point of the convex hull of points (world) to p; p when inside.
Vec3 closestOnHull(const Vec3& p, const std::vector<Vec3>& points);

} // namespace platform::physics_detail
