/*
 * Finds the point of a segment, a triangle or a convex hull nearest to a query point. The first
 * two are plain dot-product arithmetic, while the hull search builds temporary Bullet shapes and
 * runs GJK, with EPA as its penetration solver. No state is kept between calls.
 */
#include "platform/physics/detail/Geometry.h"

#include "platform/physics/detail/Bullet.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

namespace platform::physics_detail {

Vec3 closestOnSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
    const Vec3 ab = b - a;
    const float len2 = ab.sqrMagnitude();
    // A segment shorter than about a millionth of a unit counts as a point, which keeps the
    // division below finite.
    if (len2 < 1e-12f) return a;
    const float t = math::clamp01(Vec3::dot(p - a, ab) / len2);
    return a + ab * t;
}

// Region tests of the triangle's Voronoi areas.
Vec3 closestOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = Vec3::dot(ab, ap), d2 = Vec3::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const Vec3 bp = p - b;
    const float d3 = Vec3::dot(ab, bp), d4 = Vec3::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    // vc, vb and va are unnormalised barycentric weights; one at or below zero puts p beyond the
    // opposite edge. With a=(0,0,0), b=(2,0,0), c=(0,2,0), p=(1,-1,0): d1=2, d3=-2, vc=-8, giving
    // a + ab·0.5 = (1,0,0).
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const Vec3 cp = p - c;
    const float d5 = Vec3::dot(ab, cp), d6 = Vec3::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

Vec3 closestOnHull(const Vec3& p, const std::vector<Vec3>& points) {
    if (points.empty()) return p;
    btConvexHullShape hull;
    for (const Vec3& v : points) hull.addPoint(toBt(v), false);
    hull.recalcLocalAabb();
    // Bullet pads hulls by a margin; at zero the distance is measured to the bare hull.
    hull.setMargin(0);
    btSphereShape dot(0);
    dot.setMargin(0);
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    btGjkPairDetector gjk(&hull, &dot, &simplex, &epa);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA.setIdentity();
    input.m_transformB.setIdentity();
    input.m_transformB.setOrigin(toBt(p));
    btPointCollector out;
    gjk.getClosestPoints(input, out, nullptr);
    if (!out.m_hasResult || out.m_distance <= 0) return p;
    // The collector holds the point on B (the query point) and the normal from A to B.
    return fromBt(out.m_pointInWorld + out.m_normalOnBInWorld * out.m_distance);
}

} // namespace platform::physics_detail
