// Ray casts, sphere casts and overlap tests against the engine's world,
// filtered per collider by layer mask and trigger interaction.

#include "platform/physics/detail/ExactRay.h"
#include "platform/physics/detail/WorldImpl.h"

#include "platform/core/Object.h"

#include <algorithm>
#include <cmath>

namespace platform::physics_detail {

// Final say on whether a query may report a collider; the ray, sweep and overlap collectors below
// all ask it. A null entry is refused, so the result of a failed lookup can be passed straight in.
// Wheels are refused whatever their layer, and a mask of 0 matches nothing.
bool WorldImpl::acceptQuery(const ColliderEntry* e, uint32_t mask, bool hitTriggers) const {
    if (!e || e->wheel) return false;
    if (e->trigger && !hitTriggers) return false;
    return (Layers::maskOf(e->layer) & mask) != 0;
}

// Rays longer than the world are cut at its bounds, so hit distances keep their precision.
float WorldImpl::rayLimit(const Vec3& origin, float maxDistance) const {
    btVector3 mn, mx;
    broadphase->getBroadphaseAabb(mn, mx);
    float far = 0.0f;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i pick min or max per axis, so i = 5 is (max x, min y, max z). The
        // farthest corner bounds the distance to anything inside, even when origin lies outside
        // the bounds.
        const btVector3 corner((i & 1) ? mx.x() : mn.x(), (i & 2) ? mx.y() : mn.y(), (i & 4) ? mx.z() : mn.z());
        far = std::max(far, static_cast<float>((corner - toBt(origin)).length()));
    }
    // One unit of slack keeps a surface on the bounds within reach. Bounds of -10..10 on each axis
    // seen from the centre give about 17.3 + 1 = 18.3, so an infinite maxDistance becomes a finite
    // ray.
    const float limit = far + 1.0f;
    return std::min(maxDistance, std::min(limit, 1e7f));
}

namespace {

// The query's settings, with a coarse test per collision object. The collectors copy it and apply
// acceptQuery again once the collider that was hit is known.
struct QueryFilter {
    const WorldImpl* world;
    uint32_t mask;
    bool triggers;

    bool objectMayHit(const btCollisionObject* o) const {
        auto* tag = static_cast<const ObjectTag*>(o->getUserPointer());
        if (!tag) return false;
        // A body can carry colliders with different layers and trigger flags, so it passes here as
        // soon as it has any solids. An object tagged as a single collider can be judged in full
        // at once.
        if (tag->kind == ObjectTag::Kind::Body) return !static_cast<const BodyEntry*>(tag)->solids.empty();
        return world->acceptQuery(static_cast<const ColliderEntry*>(tag), mask, triggers);
    }
};

// Gathers ray hits in one of two ways: with collectAll, the nearest hit of each collider; without
// it, at most one hit, the nearest of all.
struct RayCollector : ExactRayCallback {
    RayCollector(const QueryFilter& f, bool all, const btVector3& from, const btVector3& to)
        : ExactRayCallback(*f.world, from, to), filter(f), collectAll(all) {}
    QueryFilter filter;
    bool collectAll;
    struct Hit {
        float fraction;
        btVector3 normal;
        ColliderEntry* entry;
    };
    std::vector<Hit> hits;

    bool acceptObject(const ObjectTag& tag) const override {
        if (tag.kind == ObjectTag::Kind::Body) return !static_cast<const BodyEntry&>(tag).solids.empty();
        return true;
    }
    bool accept(const ColliderEntry& e) const override { return filter.world->acceptQuery(&e, filter.mask, filter.triggers); }
    float record(ColliderEntry& e, float fraction, const btVector3& n, const btCollisionObject* object) override {
        if (collectAll) {
            // One hit per collider: the nearest.
            for (Hit& h : hits)
                if (h.entry == &e) {
                    if (fraction < h.fraction) h = Hit{fraction, n, &e};
                    // Handing back the current fraction leaves the ray at its present length, so
                    // colliders behind this one are still tested and reported.
                    return m_closestHitFraction;
                }
            hits.push_back(Hit{fraction, n, &e});
            m_collisionObject = object;
            return m_closestHitFraction;
        }
        // Hits can arrive in any order, so a farther one must not replace the one kept. On a tie
        // the first stays.
        if (!hits.empty() && fraction >= hits[0].fraction) return m_closestHitFraction;
        m_collisionObject = object;
        hits.assign(1, Hit{fraction, n, &e});
        // Cuts the ray at this hit, which spares the engine work on whatever lies beyond.
        return fraction;
    }
};

// The sweep counterpart of RayCollector with the same two modes. It derives from Bullet's convex
// callback directly, so it has to look up the collider and convert the normal itself.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
    SweepCollector(const QueryFilter& f, bool all) : filter(f), collectAll(all) {}
    QueryFilter filter;
    bool collectAll;
    struct Hit {
        float fraction;
        btVector3 normal;
        btVector3 point;
        ColliderEntry* entry;
    };
    std::vector<Hit> hits;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.objectMayHit(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // For a compound, Bullet passes the child's index in m_triangleIndex. Without shape info,
        // -1 says that no child was named.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderEntry* e = filter.world->entryAt(r.m_hitCollisionObject, child);
        if (!filter.world->acceptQuery(e, filter.mask, filter.triggers)) return m_closestHitFraction;
        // A normal is a direction, so a local one is turned by the object's rotation alone,
        // without its translation.
        const btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                               : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        const Hit hit{static_cast<float>(r.m_hitFraction), n, r.m_hitPointLocal, e};
        if (collectAll) {
            for (Hit& h : hits)
                if (h.entry == e) {
                    if (hit.fraction < h.fraction) h = hit;
                    return m_closestHitFraction;
                }
            hits.push_back(hit);
            return m_closestHitFraction;
        }
        if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
        // Bullet's convex callback leaves it to the subclass to lower this field. Collect-all mode
        // leaves it alone, so later and farther hits still get through.
        m_closestHitFraction = r.m_hitFraction;
        hits.assign(1, hit);
        return r.m_hitFraction;
    }
};

// Gathers the distinct colliders that touch the query object, in the order the engine reports
// them.
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    OverlapCollector(const QueryFilter& f, const btCollisionObject* q, bool first) : filter(f), query(q), stopAtFirst(first) {}
    QueryFilter filter;
    const btCollisionObject* query;
    bool stopAtFirst;
    std::vector<ColliderEntry*> found;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        // The contact test has no early exit, so once one collider is found the remaining pairs
        // are turned away before their narrow phase.
        if (stopAtFirst && !found.empty()) return false;
        return filter.objectMayHit(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        // Bullet also reports points that are close but still apart, with a positive distance.
        // Exact touching, at 0, counts as overlap.
        if (cp.getDistance() > 0) return 0;
        // The engine may pass the pair in either order, so the query's side is recognised by its
        // address. The index used below must come from the other side.
        const bool firstIsQuery = w0->getCollisionObject() == query;
        const btCollisionObjectWrapper* other = firstIsQuery ? w1 : w0;
        // The shape that was hit usually leads to its collider. If it gives no entry, or one of
        // another world, the object and child index are used instead.
        ColliderEntry* e = entryOfShape(other->getCollisionShape());
        if (!e || e->world != filter.world)
            e = filter.world->entryAt(other->getCollisionObject(), firstIsQuery ? index1 : index0);
        if (!filter.world->acceptQuery(e, filter.mask, filter.triggers)) return 0;
        // One pair can yield several contact points, so a collider already listed is not added
        // twice.
        if (std::find(found.begin(), found.end(), e) == found.end()) found.push_back(e);
        return 0;
    }
};

RaycastHit makeHit(const ColliderEntry* e, const Vec3& point, const Vec3& normal, float distance) {
    RaycastHit hit;
    hit.point = point;
    hit.normal = normal.normalized();
    hit.distance = distance;
    hit.collider = e->collider;
    // The rigidbody stays null for a collider without a body and for one marked staticOnly, even
    // if that one has a body.
    hit.rigidbody = e->body && !e->staticOnly ? e->body->rb : nullptr;
    return hit;
}

} // namespace

} // namespace platform::physics_detail

// ---- PhysicsWorld queries -----------------------------------------------------

namespace platform {

using namespace physics_detail;

// Turns UseGlobal into the world's own setting, so the callers need only compare the result with
// Collide.
TriggerInteraction PhysicsWorld::resolve(TriggerInteraction t) const {
    if (t == TriggerInteraction::UseGlobal) return m_queriesHitTriggers ? TriggerInteraction::Collide : TriggerInteraction::Ignore;
    return t;
}

namespace {
bool validRay(const Vec3& direction, float maxDistance) {
    // A near-zero direction cannot be normalised. A NaN in the direction fails the comparison and
    // is refused too, while an infinite maxDistance passes and is cut later by rayLimit.
    return direction.sqrMagnitude() > 1e-12f && maxDistance > 0.0f && !std::isnan(maxDistance);
}

// Shared body of raycast and raycastAll; an invalid ray gives an empty list. The refresh has to
// come before rayLimit and the ray test, since both read the engine's world.
std::vector<RaycastHit> castRay(WorldImpl& w, const Vec3& origin, const Vec3& direction, float maxDistance,
                                uint32_t mask, bool triggers, bool all) {
    std::vector<RaycastHit> out;
    if (!validRay(direction, maxDistance)) return out;
    w.refresh();
    const Vec3 dir = direction.normalized();
    const float length = w.rayLimit(origin, maxDistance);
    const btVector3 from = toBt(origin), to = toBt(origin + dir * length);
    RayCollector cb(QueryFilter{&w, mask, triggers}, all, from, to);
    w.world->rayTest(from, to, cb);
    for (const RayCollector::Hit& h : cb.hits) {
        // Fractions refer to the cut length, not to maxDistance: with length 200, a fraction of
        // 0.25 is a distance of 50.
        const float d = h.fraction * length;
        out.push_back(makeHit(h.entry, origin + dir * d, fromBt(h.normal), d));
    }
    // The engine reports hits in no useful order. Sorting puts the nearest first, and raycast
    // relies on that when it takes the front.
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return out;
}

std::vector<RaycastHit> castSphere(WorldImpl& w, const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                                   uint32_t mask, bool triggers, bool all) {
    std::vector<RaycastHit> out;
    // Written as a negated comparison so that a NaN radius is refused along with zero and negative
    // ones.
    if (!validRay(direction, maxDistance) || !(radius > 0.0f)) return out;
    w.refresh();
    const Vec3 dir = direction.normalized();
    const float length = w.rayLimit(origin, maxDistance);
    btSphereShape sphere(radius);
    btTransform from = toBt(origin, Quat::identity()), to = toBt(origin + dir * length, Quat::identity());
    SweepCollector cb(QueryFilter{&w, mask, triggers}, all);
    w.world->convexSweepTest(&sphere, from, to, cb, 0.0f);
    for (const SweepCollector::Hit& h : cb.hits) {
        // This is how far the sphere's centre travels before contact, not the distance from origin
        // to the hit point. A sphere of radius 0.5 sent straight at a wall 5 away reports about
        // 4.5.
        const float d = h.fraction * length;
        out.push_back(makeHit(h.entry, fromBt(h.point), fromBt(h.normal), d));
    }
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return out;
}

// Shared body of the overlap queries. The query object lives on the stack and is never added to
// the world, so shape need only outlive this call. With first set, the search ends early and the
// list serves just as a yes or no.
std::vector<Collider*> overlap(WorldImpl& w, btCollisionShape& shape, const Vec3& center, const Quat& rotation, uint32_t mask,
                               bool triggers, bool first) {
    w.refresh();
    btCollisionObject query;
    query.setCollisionShape(&shape);
    query.setWorldTransform(toBt(center, rotation.normalized()));
    OverlapCollector cb(QueryFilter{&w, mask, triggers}, &query, first);
    w.world->contactTest(&query, cb);
    std::vector<Collider*> out;
    out.reserve(cb.found.size());
    for (ColliderEntry* e : cb.found) out.push_back(e->collider);
    return out;
}
} // namespace

// On a miss hit is left untouched, so callers must check the return value before reading it.
bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                           TriggerInteraction triggers) const {
    auto hits = castRay(*m_impl, origin, direction, maxDistance, layerMask,
                        resolve(triggers) == TriggerInteraction::Collide, false);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

std::vector<RaycastHit> PhysicsWorld::raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                                                 TriggerInteraction triggers) const {
    return castRay(*m_impl, origin, direction, maxDistance, layerMask, resolve(triggers) == TriggerInteraction::Collide, true);
}

bool PhysicsWorld::sphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit, float maxDistance,
                              uint32_t layerMask, TriggerInteraction triggers) const {
    auto hits = castSphere(*m_impl, origin, radius, direction, maxDistance, layerMask,
                           resolve(triggers) == TriggerInteraction::Collide, false);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

std::vector<RaycastHit> PhysicsWorld::sphereCastAll(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                                                    uint32_t layerMask, TriggerInteraction triggers) const {
    return castSphere(*m_impl, origin, radius, direction, maxDistance, layerMask,
                      resolve(triggers) == TriggerInteraction::Collide, true);
}

std::vector<Collider*> PhysicsWorld::overlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                                   TriggerInteraction triggers) const {
    if (!(radius > 0.0f)) return {};
    btSphereShape sphere(radius);
    return overlap(*m_impl, sphere, center, Quat::identity(), layerMask, resolve(triggers) == TriggerInteraction::Collide, false);
}

std::vector<Collider*> PhysicsWorld::overlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                                                uint32_t layerMask, TriggerInteraction triggers) const {
    // Negative half extents are taken as their size; a box with a zero side has no volume and
    // finds nothing.
    const Vec3 h(std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z));
    if (h.x <= 0 || h.y <= 0 || h.z <= 0) return {};
    btBoxShape box(toBt(h));
    // The margin is at most a quarter of the thinnest half extent, so a thin box is not mostly
    // margin: a smallest half extent of 0.1 gives 0.025, while 1 gives 0.04.
    box.setMargin(std::min(0.04f, 0.25f * std::min({h.x, h.y, h.z})));
    return overlap(*m_impl, box, center, rotation, layerMask, resolve(triggers) == TriggerInteraction::Collide, false);
}

namespace {
// Deepest contact between two shapes placed by hand, normal on b pointing to a.
struct PairDepth : btCollisionWorld::ContactResultCallback {
    const btCollisionObject* a = nullptr;
    float depth = 0.0f;
    btVector3 normal{0, 1, 0};
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        // Bullet's distance is negative when shapes overlap, so -0.03 becomes a depth of 0.03. As
        // depth starts at 0, contacts that are apart or just touching never register.
        const float d = -cp.getDistance();
        if (d > depth) {
            depth = d;
            // m_normalWorldOnB points from the second object to the first.
            normal = w0->getCollisionObject() == a ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        }
        return 0;
    }
};
} // namespace

// Gives the direction, from b towards a, and the depth of the deepest contact, so a is pushed out
// along direction. Both outputs are cleared first, so each false return leaves them zero. Layers
// and trigger flags are not consulted.
bool PhysicsWorld::computePenetration(const Collider& a, const Collider& b, Vec3& direction, float& distance) const {
    direction = Vec3::zero();
    distance = 0.0f;
    if (&a == &b) return false;
    m_impl->refresh();
    const auto ia = m_impl->colliders.find(&a), ib = m_impl->colliders.find(&b);
    // Both colliders must be registered in this world; otherwise there is no entry to take a shape
    // or pose from.
    if (ia == m_impl->colliders.end() || ib == m_impl->colliders.end()) return false;
    const ColliderEntry& ea = *ia->second;
    const ColliderEntry& eb = *ib->second;
    btTransform ta, tb;
    if (!ea.shape || !eb.shape || !worldTransformOf(ea, ta) || !worldTransformOf(eb, tb)) return false;
    // Stand-ins carrying only shape and pose, so the bodies' own filters and compounds play no part.
    btCollisionObject oa, ob;
    oa.setCollisionShape(ea.shape.get());
    oa.setWorldTransform(ta);
    ob.setCollisionShape(eb.shape.get());
    ob.setWorldTransform(tb);
    PairDepth cb;
    cb.a = &oa;
    m_impl->world->contactPairTest(&oa, &ob, cb);
    if (cb.depth <= 0.0f) return false;
    direction = fromBt(cb.normal).normalized();
    distance = cb.depth;
    return true;
}

// Runs the same search as overlapSphere but stops at the first accepted collider, so it is the
// cheaper choice when the list is not needed.
bool PhysicsWorld::checkSphere(const Vec3& center, float radius, uint32_t layerMask, TriggerInteraction triggers) const {
    if (!(radius > 0.0f)) return false;
    btSphereShape sphere(radius);
    return !overlap(*m_impl, sphere, center, Quat::identity(), layerMask, resolve(triggers) == TriggerInteraction::Collide, true)
                .empty();
}

} // namespace platform
