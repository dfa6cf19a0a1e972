#include "platform/math/Bounds.h"

#include <algorithm>
#include <cmath>

namespace platform {

bool Bounds::intersectRay(const Ray& ray, float& distance) const {
    const Vec3 mn = min(), mx = max();
    float tNear = -math::INF;
    float tFar = math::INF;
    for (int axis = 0; axis < 3; ++axis) {
        const float o = ray.origin[axis];
        const float d = ray.direction[axis];
        if (std::fabs(d) < 1e-12f) {
            // Parallel to this slab: a hit only if the origin already lies between its planes.
            if (o < mn[axis] || o > mx[axis]) return false;
            continue;
        }
        float t0 = (mn[axis] - o) / d;
        float t1 = (mx[axis] - o) / d;
        if (t0 > t1) std::swap(t0, t1);
        tNear = std::max(tNear, t0);
        tFar = std::min(tFar, t1);
        if (tNear > tFar) return false;
    }
    if (tFar < 0.0f) return false; // box is behind the ray
    distance = std::max(tNear, 0.0f);
    return true;
}

} // namespace platform
