/*
 * Intersects rays with boxes, spheres and capsules in closed form and leaves other shapes to the
 * engine. During a ray test the engine offers each candidate object to needsCollision, which
 * settles the primitives at once and asks for the engine's own test when an accepted collider is
 * left over. The engine's results then arrive in addSingleResult, which ignores primitives because
 * they were already handled. Both routes pass hits to record and share m_closestHitFraction, so a
 * hit found by one shortens the search of the other.
 */
#include "platform/physics/detail/ExactRay.h"

#include <cmath>

namespace platform::physics_detail {

namespace {

// Segment p + t·d, t in [0, 1], against a sphere; origin inside is no hit.
bool raySphere(const btVector3& p, const btVector3& d, const btVector3& c, float r, float& t, btVector3& n) {
    // Solves |m + t·d|² = r² with half the usual linear term. From z = -5 along d = (0, 0, 10) at
    // a unit sphere: b = -50, cc = 24, a = 100, disc = 100, so t = (50 - 10) / 100 = 0.4, which is
    // z = -1.
    const btVector3 m = p - c;
    const float b = static_cast<float>(m.dot(d));
    const float cc = static_cast<float>(m.dot(m)) - r * r;
    if (cc <= 0.0f) return false;
    const float a = static_cast<float>(d.dot(d));
    // Rejects a segment of almost no length and one that starts outside and heads away.
    if (a < 1e-20f || b > 0.0f) return false;
    const float disc = b * b - a * cc;
    if (disc < 0.0f) return false;
    const float hitT = (-b - std::sqrt(disc)) / a;
    if (hitT < 0.0f || hitT > 1.0f) return false;
    t = hitT;
    n = (p + d * hitT - c).normalized();
    return true;
}

// Slab test around the origin: the ray is inside the box between the latest entry and the earliest
// exit over the three axes. From x = -3 with d.x = 10 and half size 1, the x slab spans t = 0.2 to
// 0.4 and the normal is -x. A start inside or on the surface reports no hit.
bool rayBox(const btVector3& p, const btVector3& d, const btVector3& half, float& t, btVector3& n) {
    float tmin = -1e30f, tmax = 1e30f;
    int axis = -1;
    float side = 0.0f;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        const float pi = static_cast<float>(p[i]), di = static_cast<float>(d[i]), hi = static_cast<float>(half[i]);
        if (pi < -hi || pi > hi) inside = false;
        // Parallel to this pair of faces: the ray either misses outright or the axis sets no
        // limit, and the division is avoided.
        if (std::fabs(di) < 1e-20f) {
            if (pi < -hi || pi > hi) return false;
            continue;
        }
        float t0 = (-hi - pi) / di, t1 = (hi - pi) / di;
        float s = -1.0f;
        // Moving toward negative, the ray enters through the positive face, so the times swap and
        // the normal turns positive.
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1.0f;
        }
        if (t0 > tmin) {
            tmin = t0;
            axis = i;
            side = s;
        }
        tmax = std::min(tmax, t1);
        if (tmin > tmax) return false;
    }
    if (inside || axis < 0 || tmin < 0.0f || tmin > 1.0f) return false;
    t = tmin;
    n.setZero();
    n[axis] = side;
    return true;
}

bool rayCapsule(const btVector3& p, const btVector3& d, int upAxis, float r, float halfHeight, float& t, btVector3& n) {
    // Inside test first: rays starting inside report nothing.
    btVector3 axisPoint(0, 0, 0);
    // The nearest point of the capsule's inner segment; being within r of it means being inside
    // the capsule.
    axisPoint[upAxis] = btClamped(p[upAxis], -halfHeight, halfHeight);
    if ((p - axisPoint).length2() <= r * r) return false;
    bool found = false;
    // Above any valid fraction, so the first accepted hit replaces it.
    float best = 2.0f;
    btVector3 bestN;
    // Cylinder side.
    const int a = (upAxis + 1) % 3, b = (upAxis + 2) % 3;
    const float qa = static_cast<float>(d[a] * d[a] + d[b] * d[b]);
    // A ray along the axis cannot enter through the side, so only the caps are tested.
    if (qa > 1e-20f) {
        const float qb = static_cast<float>(p[a] * d[a] + p[b] * d[b]);
        const float qc = static_cast<float>(p[a] * p[a] + p[b] * p[b]) - r * r;
        const float disc = qb * qb - qa * qc;
        if (disc >= 0.0f) {
            const float tc = (-qb - std::sqrt(disc)) / qa;
            const float y = static_cast<float>(p[upAxis] + d[upAxis] * tc);
            // The quadratic describes an endless cylinder; a hit beyond halfHeight is left to the
            // caps.
            if (tc >= 0.0f && tc <= 1.0f && y >= -halfHeight && y <= halfHeight) {
                best = tc;
                bestN = p + d * tc;
                bestN[upAxis] = 0;
                bestN.normalize();
                found = true;
            }
        }
    }
    // Whole spheres are tested, including the halves buried in the cylinder. Keeping the smallest
    // fraction is enough, since the ray reaches the capsule's outer surface before any buried
    // part.
    for (float s : {-1.0f, 1.0f}) {
        btVector3 c(0, 0, 0);
        c[upAxis] = s * halfHeight;
        float tc;
        btVector3 nc;
        if (raySphere(p, d, c, r, tc, nc) && tc < best) {
            best = tc;
            bestN = nc;
            found = true;
        }
    }
    if (!found) return false;
    t = best;
    n = bestN;
    return true;
}

} // namespace

// A collider with its own engine object uses that transform; one inside a body's compound combines
// the body's transform with its child's. Returns false, leaving out untouched, when neither
// applies.
bool worldTransformOf(const ColliderEntry& e, btTransform& out) {
    if (e.object) {
        out = e.object->getWorldTransform();
        return true;
    }
    if (e.body && e.body->body && e.body->compound && e.childIndex >= 0 && e.childIndex < e.body->compound->getNumChildShapes()) {
        out = e.body->body->getWorldTransform() * e.body->compound->getChildTransform(e.childIndex);
        return true;
    }
    return false;
}

// The return value says whether the shape could be handled here, and hit says whether the ray
// struck it. A false return means the engine has to do the test, not that the ray missed. fraction
// and normal are written only on a hit.
bool exactRay(const ColliderEntry& e, const btVector3& from, const btVector3& to, bool& hit, float& fraction, btVector3& normal) {
    hit = false;
    if (!e.shape) return false;
    const int type = e.shape->getShapeType();
    if (type != BOX_SHAPE_PROXYTYPE && type != SPHERE_SHAPE_PROXYTYPE && type != CAPSULE_SHAPE_PROXYTYPE) return false;
    btTransform t;
    if (!worldTransformOf(e, t)) return false;
    const btVector3 p = t.invXform(from);
    // A direction is rotated but not translated. The transform is rigid, so the fraction found in
    // local space holds in the world as well.
    const btVector3 d = t.getBasis().transpose() * (to - from);
    float f = 0.0f;
    btVector3 n;
    if (type == BOX_SHAPE_PROXYTYPE) {
        hit = rayBox(p, d, static_cast<const btBoxShape*>(e.shape.get())->getHalfExtentsWithMargin(), f, n);
    } else if (type == SPHERE_SHAPE_PROXYTYPE) {
        hit = raySphere(p, d, btVector3(0, 0, 0), static_cast<float>(static_cast<const btSphereShape*>(e.shape.get())->getRadius()), f, n);
    } else {
        const auto* cap = static_cast<const btCapsuleShape*>(e.shape.get());
        hit = rayCapsule(p, d, cap->getUpAxis(), static_cast<float>(cap->getRadius()), static_cast<float>(cap->getHalfHeight()), f, n);
    }
    if (hit) {
        fraction = f;
        normal = t.getBasis() * n;
    }
    return true;
}

} // namespace platform::physics_detail

namespace platform::physics_detail {

namespace {
// Must list the same types as exactRay. A type only here would have its engine hits dropped, and
// one only there could be recorded twice when the engine also tests its compound.
bool isPrimitive(const ColliderEntry& e) {
    if (!e.shape) return false;
    const int type = e.shape->getShapeType();
    return type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE;
}
} // namespace

// Returning false spares the engine its own shape test. The method is const in the engine's
// interface, hence the cast to update the closest fraction.
bool ExactRayCallback::needsCollision(btBroadphaseProxy* proxy) const {
    auto* self = const_cast<ExactRayCallback*>(this);
    auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    auto* tag = static_cast<const ObjectTag*>(object->getUserPointer());
    if (!tag || !acceptObject(*tag)) return false;
    auto test = [&](ColliderEntry& e) {
        bool hit = false;
        float f = 1.0f;
        btVector3 n;
        if (!exactRay(e, rayFrom, rayTo, hit, f, n)) return false;
        // What record returns becomes the new limit, so the subclass decides whether the search
        // narrows. Equal fractions are passed on too.
        if (hit && f <= m_closestHitFraction) self->m_closestHitFraction = self->record(e, f, n, object);
        return true;
    };
    if (tag->kind == ObjectTag::Kind::Collider) {
        auto& e = const_cast<ColliderEntry&>(static_cast<const ColliderEntry&>(*tag));
        if (!accept(e)) return false;
        return !test(e);
    }
    // One shape the formulas cannot handle sends the whole compound to the engine, primitives
    // included; addSingleResult filters those out again.
    bool engine = false;
    for (ColliderEntry* e : static_cast<const BodyEntry*>(tag)->solids) {
        if (!accept(*e)) continue;
        if (!test(*e)) engine = true;
    }
    return engine;
}

btScalar ExactRayCallback::addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) {
    const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderEntry* e = world.entryAt(r.m_collisionObject, child);
    if (!e || isPrimitive(*e) || !accept(*e)) return m_closestHitFraction;
    // The engine may give the normal in the object's space, in which case it is rotated into the
    // world before recording.
    const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    m_closestHitFraction = record(*e, static_cast<float>(r.m_hitFraction), n, r.m_collisionObject);
    return m_closestHitFraction;
}

} // namespace platform::physics_detail
