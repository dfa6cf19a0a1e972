// Contact and trigger pairs: found in the engine's manifolds after a step,
// compared with the previous step, delivered to the components of both sides.

#include "platform/physics/detail/WorldImpl.h"

#include "platform/core/Object.h"

#include <algorithm>

namespace platform::physics_detail {

namespace {

// Points this far apart still count as touching (m).
constexpr float kContactSlop = 0.01f;

// Velocity of the body's material point at p, v + ω × (p - centre of mass), taken from the stored
// pre values and not from the engine body. With no linear velocity, ω = (0, 2, 0) and an offset of
// (1, 0, 0) give (0, 0, -2). Static and bodiless colliders count as still.
btVector3 pointVelocity(const ColliderEntry* e, const btVector3& p) {
    if (!e || !e->body || e->staticOnly) return btVector3(0, 0, 0);
    const BodyEntry& b = *e->body;
    return toBt(b.preVelocity) + toBt(b.preAngular).cross(p - toBt(b.preCom));
}

// A staticOnly collider reports no Rigidbody even when it belongs to one.
Rigidbody* bodyOf(const ColliderEntry* e) { return e && e->body && !e->staticOnly ? e->body->rb : nullptr; }

// The objects that hear about one side: its body's object, then the collider's own.
void receivers(const Ref<Object>& own, const Ref<Rigidbody>& body, std::vector<Ref<Object>>& out) {
    out.clear();
    Object* bodyObject = body.get() ? &body.get()->object() : nullptr;
    if (bodyObject) out.emplace_back(bodyObject);
    // When the collider sits on the body's own object, that object is listed once, so its
    // components do not hear the same event twice.
    if (own.get() && own.get() != bodyObject) out.push_back(own);
}

// Takes a snapshot of an object's components before calling any of them, because a handler may add
// or remove components. Each reference is resolved again just before its call and skipped when
// null.
template <class Fn>
void forEachComponent(const std::vector<Ref<Object>>& objects, Fn&& fn) {
    std::vector<Ref<Component>> comps;
    for (const Ref<Object>& ref : objects) {
        Object* o = ref.get();
        if (!o) continue;
        comps.clear();
        for (size_t i = 0; i < o->componentCount(); ++i) comps.emplace_back(o->componentAt(i));
        for (Ref<Component>& c : comps)
            if (Component* comp = c.get()) fn(*comp);
    }
}

} // namespace

// Builds this step's pairs from the engine's contact points, compares them with the stored pairs,
// replaces the stored set and only then runs handlers. Handlers can therefore change pairs,
// through sendExitsFor for example, without disturbing the comparison.
void WorldImpl::collectContacts() {
    std::map<PairKey, PairRecord> current;
    const int manifolds = dispatcher->getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        const int count = manifold->getNumContacts();
        // The engine keeps manifolds for objects that are merely near each other, so one without
        // points is no contact.
        if (count == 0) continue;
        const btCollisionObject* o0 = manifold->getBody0();
        const btCollisionObject* o1 = manifold->getBody1();
        for (int i = 0; i < count; ++i) {
            const btManifoldPoint& p = manifold->getContactPoint(i);
            // Looked up per point, not per manifold: a compound body is one engine object holding
            // several colliders, and the point's index tells which child was touched.
            ColliderEntry* e0 = entryAt(o0, p.m_index0);
            ColliderEntry* e1 = entryAt(o1, p.m_index1);
            if (!e0 || !e1 || e0 == e1 || e0->wheel || e1->wheel) continue;
            const bool trigger = e0->trigger || e1->trigger;
            // Triggers need real contact or overlap, while solids may be slightly apart: a gap of
            // 0.005 m counts for two solids but not for a trigger.
            if (p.getDistance() > (trigger ? 0.0f : kContactSlop)) continue;
            if (trigger) {
                // A trigger pair needs at least one side on a body that is not static.
                const bool moving0 = e0->body && !e0->staticOnly, moving1 = e1->body && !e1->staticOnly;
                if (!moving0 && !moving1) continue;
            }
            // The engine may list the two objects in either order. Putting the smaller id first
            // gives a pair the same key on every step; otherwise a lasting contact could look like
            // an exit and an enter.
            const bool swap = e0->id > e1->id;
            ColliderEntry* a = swap ? e1 : e0;
            ColliderEntry* b = swap ? e0 : e1;
            PairRecord& rec = current[PairKey{a->id, b->id}];
            // Only the first accepted point fills in the record, so the relative velocity is the
            // one at that point. Later points of the same pair, even from another manifold, just
            // add to the contacts and the impulse.
            if (!rec.a.get()) {
                rec.a = a->collider;
                rec.b = b->collider;
                rec.objectA = &a->collider->object();
                rec.objectB = &b->collider->object();
                rec.bodyA = bodyOf(a);
                rec.bodyB = bodyOf(b);
                rec.trigger = trigger;
                const btVector3 at = 0.5f * (p.getPositionWorldOnA() + p.getPositionWorldOnB());
                rec.relVelocityOfBSeenFromA = fromBt(pointVelocity(b, at) - pointVelocity(a, at));
            }
            if (trigger) continue;
            // The engine's normal points from body1 toward body0.
            const btVector3 towardA = swap ? -p.m_normalWorldOnB : p.m_normalWorldOnB;
            // Stored from the point of view of a, the smaller id, with the normal pointing toward
            // it; deliver mirrors the data for b.
            ContactPoint cp;
            cp.point = fromBt(0.5f * (p.getPositionWorldOnA() + p.getPositionWorldOnB()));
            cp.normal = fromBt(towardA);
            cp.separation = p.getDistance();
            cp.thisCollider = a->collider;
            cp.otherCollider = b->collider;
            rec.points.push_back(cp);
            // Sums the normal impulses alone; friction impulses are not included.
            rec.impulseOnA += fromBt(towardA * p.getAppliedImpulse());
        }
    }

    // Merge with the previous step in key order: exit, enter or stay per pair.
    struct Event {
        PairKey key;
        // 0 = enter, 1 = stay, 2 = exit.
        int phase;
    };
    std::vector<Event> events;
    auto prev = pairs.begin();
    auto cur = current.begin();
    while (prev != pairs.end() || cur != current.end()) {
        // Both maps are sorted by the same key, so one pass is enough. With K1 < K2 < K3, previous
        // {K1, K2} and current {K2, K3} give exit K1, stay K2, enter K3.
        if (cur == current.end() || (prev != pairs.end() && prev->first < cur->first)) {
            events.push_back({prev->first, 2});
            ++prev;
        } else if (prev == pairs.end() || cur->first < prev->first) {
            events.push_back({cur->first, 0});
            ++cur;
        } else {
            events.push_back({cur->first, 1});
            ++prev;
            ++cur;
        }
    }
    // Events hold keys, not iterators, and are looked up again one by one, since each handler may
    // erase entries from pairs.
    std::map<PairKey, PairRecord> previous = std::move(pairs);
    pairs = std::move(current);
    for (const Event& ev : events) {
        if (ev.phase == 2) {
            auto it = previous.find(ev.key);
            PairRecord rec = it->second;
            // An exit carries no contact points and no impulse, but keeps the relative velocity
            // recorded in the earlier step.
            rec.points.clear();
            rec.impulseOnA = Vec3::zero();
            // A pair that came back meanwhile (re-enabled collider) is not exited.
            if (pairs.count(ev.key)) continue;
            deliver(rec, 2);
        } else {
            auto it = pairs.find(ev.key); // may have been exited by an earlier handler
            if (it == pairs.end()) continue;
            // Copied, because a handler may erase this entry while deliver is still using it.
            const PairRecord rec = it->second;
            deliver(rec, ev.phase);
        }
    }
}

// Tells side a first, then side b. If either collider is already gone, neither side hears
// anything.
void WorldImpl::deliver(const PairRecord& pair, int phase) {
    Collider* a = pair.a.get();
    Collider* b = pair.b.get();
    if (!a || !b) return;
    std::vector<Ref<Object>> objectsA, objectsB;
    receivers(pair.objectA, pair.bodyA, objectsA);
    receivers(pair.objectB, pair.bodyB, objectsB);
    // Resolved again before each callback, so once a handler destroys the other collider the
    // remaining components on that side are not called.
    Ref<Collider> refA(a), refB(b);
    if (pair.trigger) {
        auto send = [phase](const std::vector<Ref<Object>>& objects, Ref<Collider>& other) {
            forEachComponent(objects, [&](Component& c) {
                Collider* o = other.get();
                if (!o) return;
                if (phase == 0)
                    c.onTriggerEnter(*o);
                else if (phase == 1)
                    c.onTriggerStay(*o);
                else
                    c.onTriggerExit(*o);
            });
        };
        send(objectsA, refB);
        send(objectsB, refA);
        return;
    }
    auto makeCollision = [](Collider& other, Rigidbody* otherBody, const std::vector<ContactPoint>& points, const Vec3& impulse,
                            const Vec3& rel, bool flip) {
        Collision c;
        c.collider = &other;
        c.object = &other.object();
        c.rigidbody = otherBody;
        c.contacts = points;
        // Side b gets the mirror image: normals, impulse and relative velocity change sign and the
        // two colliders trade places. An impulse of (0, 5, 0) on a reads (0, -5, 0) for b.
        if (flip)
            for (ContactPoint& p : c.contacts) {
                p.normal = -p.normal;
                std::swap(p.thisCollider, p.otherCollider);
            }
        c.impulse = flip ? -impulse : impulse;
        c.relativeVelocity = flip ? -rel : rel;
        return c;
    };
    // Both views are built before the first handler runs, so what side a does cannot alter the
    // contact data side b receives.
    const Collision forA = makeCollision(*b, pair.bodyB.get(), pair.points, pair.impulseOnA, pair.relVelocityOfBSeenFromA, false);
    const Collision forB = makeCollision(*a, pair.bodyA.get(), pair.points, pair.impulseOnA, pair.relVelocityOfBSeenFromA, true);
    auto send = [phase](const std::vector<Ref<Object>>& objects, const Collision& collision, Ref<Collider>& other) {
        forEachComponent(objects, [&](Component& c) {
            if (!other.get()) return;
            if (phase == 0)
                c.onContactEnter(collision);
            else if (phase == 1)
                c.onContactStay(collision);
            else
                c.onContactExit(collision);
        });
    };
    send(objectsA, forA, refB);
    send(objectsB, forB, refA);
}

// Removes and returns the pairs in which the collider is either half, cleared of points and
// impulse as an exit requires. If the two still touch at the next collectContacts, the pair counts
// as new and enters again.
std::vector<PairRecord> WorldImpl::takePairsOf(uint64_t id) {
    std::vector<PairRecord> gone;
    for (auto it = pairs.begin(); it != pairs.end();) {
        if (it->first.a == id || it->first.b == id) {
            gone.push_back(std::move(it->second));
            gone.back().points.clear();
            gone.back().impulseOnA = Vec3::zero();
            it = pairs.erase(it);
        } else {
            ++it;
        }
    }
    return gone;
}

// The pairs leave the map before any handler runs, so a nested call for the same id does not send
// these exits twice. The collider must still be alive here, since deliver drops pairs with a
// missing side.
void WorldImpl::sendExitsFor(uint64_t id) {
    for (const PairRecord& rec : takePairsOf(id)) deliver(rec, 2);
}

} // namespace platform::physics_detail
