/*
 * Runs one scene's physics on top of the Bullet world held in WorldImpl. Each physicsStep pushes
 * object poses into the engine, applies wheels and joint springs, simulates, then writes poses
 * back and collects contacts. Between steps, frame shows interpolated poses, which are restored
 * before the engine reads poses again. Collision filters reset the affected pairs only when a
 * setting really changes. The functions in the Physics namespace forward to the world of the
 * active scene.
 */
#include "platform/physics/PhysicsWorld.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/physics/detail/WorldImpl.h"

namespace platform {

using namespace physics_detail;

PhysicsWorld::PhysicsWorld(Scene& scene) : m_scene(scene), m_impl(std::make_unique<WorldImpl>(*this, scene)) {}

// Defaulted here, where WorldImpl is a complete type, as the unique_ptr needs that to delete it.
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::of(Scene& scene) { return scene.system<PhysicsWorld>(); }

PhysicsWorld& PhysicsWorld::active() { return of(Runtime::current().activeScene()); }

Vec3 PhysicsWorld::gravity() const { return fromBt(m_impl->world->getGravity()); }

// Bullet keeps a gravity value per body, so bodies that use gravity are updated one by one. They
// are also woken, since a sleeping body would not react to the new value.
void PhysicsWorld::setGravity(const Vec3& g) {
    m_impl->world->setGravity(toBt(g));
    for (BodyEntry* b : m_impl->bodyList) {
        if (!b->body || !b->rb->useGravity()) continue;
        b->body->setGravity(toBt(g));
        b->body->activate(true);
    }
}

// Keeps the matrix symmetric: ignoring 3 and 5 clears bit 5 in row 3 and bit 3 in row 5. For a ==
// b both passes touch the same bit, which does no harm.
void PhysicsWorld::ignoreLayerCollision(int a, int b, bool ignore) {
    // The bounds protect both the row index and the shift, which is undefined for 32 or more.
    if (a < 0 || a > 31 || b < 0 || b > 31) {
        Log::error("ignoreLayerCollision: layers must be 0..31 (got " + std::to_string(a) + ", " + std::to_string(b) + ")");
        return;
    }
    WorldImpl& w = *m_impl;
    // Because both rows change together, comparing row a alone is enough to detect a change.
    const uint32_t before = w.layerMatrix[static_cast<size_t>(a)];
    for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
        if (ignore)
            w.layerMatrix[static_cast<size_t>(x)] &= ~(1u << y);
        else
            w.layerMatrix[static_cast<size_t>(x)] |= (1u << y);
    }
    if (before == w.layerMatrix[static_cast<size_t>(a)]) return;
    // Existing pairs of those layers are re-evaluated.
    for (ColliderEntry* e : w.colliderList)
        if (e->layer == a || e->layer == b) w.resetPairsOf(*e);
}

bool PhysicsWorld::getIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return !m_impl->layersCollide(a, b);
}

void PhysicsWorld::ignoreCollision(Collider& a, Collider& b, bool ignore) {
    WorldImpl& w = *m_impl;
    const uint64_t key = WorldImpl::pairHash(a.instanceId(), b.instanceId());
    // insert and erase report whether the set changed, so repeating the same request does not
    // reset any pairs.
    const bool changed = ignore ? w.ignoredPairs.insert(key).second : w.ignoredPairs.erase(key) > 0;
    if (!changed) return;
    // The pair is remembered by instance id even if a collider has no entry yet; only colliders
    // registered in this world have pairs to reset.
    for (Collider* c : {&a, &b})
        if (ColliderEntry* e = c->entry(); e && e->world == &w) w.resetPairsOf(*e);
}

bool PhysicsWorld::getIgnoreCollision(const Collider& a, const Collider& b) const {
    return m_impl->ignoredPairs.count(WorldImpl::pairHash(a.instanceId(), b.instanceId())) > 0;
}

// Lets queries see moved objects without a step. The order matches physicsStep: interpolated poses
// are undone first, so pushPoses does not mistake them for real moves.
void PhysicsWorld::syncTransforms() {
    m_impl->restoreInterpolated();
    m_impl->migrateForeign();
    m_impl->pushPoses();
}

void PhysicsWorld::physicsStep(float dt) {
    // A zero or negative step changes nothing, not even the step count.
    if (dt <= 0.0f) return;
    WorldImpl& w = *m_impl;
    w.restoreInterpolated();
    w.migrateForeign();
    w.pushPoses();
    for (BodyEntry* b : w.bodyList)
        if (!b->wheels.empty()) w.solveWheels(*b, dt);
    w.applyJointSprings();
    // Velocities and centre of mass are saved after wheels and springs have acted but before the
    // solver changes them, so the state before impact is still known afterwards.
    for (BodyEntry* b : w.bodyList) {
        if (!b->body) continue;
        b->preVelocity = fromBt(b->body->getLinearVelocity());
        b->preAngular = fromBt(b->body->getAngularVelocity());
        b->preCom = fromBt(b->body->getCenterOfMassPosition());
    }
    // Zero substeps makes Bullet advance once by exactly dt, without its own time accumulator;
    // splitting time into fixed steps is left to the caller.
    w.world->stepSimulation(dt, 0, dt);
    // Joints are checked after the simulation, because the constraint forces of this step are
    // known only then.
    w.checkJoints();
    w.writeBack();
    for (BodyEntry* b : w.bodyList)
        if (!b->wheels.empty()) w.updateWheelVisuals(*b, dt);
    // Counted before collectContacts, so code reading the count during that call sees the finished
    // step included.
    ++m_stepCount;
    w.collectContacts();
}

void PhysicsWorld::beforePhysicsStep() { m_impl->restoreInterpolated(); }

void PhysicsWorld::frame(float /*dt*/) {
    const Runtime* runtime = Runtime::currentOrNull();
    if (!runtime) return;
    const TimeState& t = runtime->time();
    if (t.fixedDeltaTime <= 0.0f) return;
    // The first argument is the fraction of a fixed step already accumulated: 0.005 s of a 0.02 s
    // step gives 0.25. The check above keeps the division from hitting zero.
    m_impl->showInterpolated(static_cast<float>(t.fixedAccumulator / t.fixedDeltaTime), t.fixedDeltaTime);
}

// Works in two passes, because removing entries while walking the world's lists could invalidate
// the iteration. The first pass gathers components under the object, the second removes them by
// type.
void PhysicsWorld::onObjectRemoved(Object& object) {
    WorldImpl& w = *m_impl;
    std::vector<Ref<Component>> inside;
    for (ColliderEntry* e : w.colliderList)
        if (e->collider->object().isChildOf(object)) inside.emplace_back(e->collider);
    for (BodyEntry* b : w.bodyList)
        if (b->rb->object().isChildOf(object)) inside.emplace_back(b->rb);
    for (JointEntry* j : w.jointList)
        if (j->joint->object().isChildOf(object)) inside.emplace_back(j->joint);
    for (auto& ref : inside) {
        Component* c = ref.get();
        // The Ref is looked up again for each component, so one that disappeared during an earlier
        // removal is skipped.
        if (!c) continue;
        if (auto* col = dynamic_cast<Collider*>(c)) w.removeCollider(*col, true);
        else if (auto* rb = dynamic_cast<Rigidbody*>(c)) w.removeBody(*rb);
        else if (auto* j = dynamic_cast<Joint*>(c)) w.removeJoint(*j);
    }
}

// ---- free functions -----------------------------------------------------------

namespace Physics {
Vec3 gravity() { return PhysicsWorld::active().gravity(); }
void setGravity(const Vec3& g) { PhysicsWorld::active().setGravity(g); }
bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
             TriggerInteraction triggers) {
    return PhysicsWorld::active().raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}
// For callers that only need a yes or no; the hit details go into a local and are dropped.
bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask, TriggerInteraction triggers) {
    RaycastHit hit;
    return PhysicsWorld::active().raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}
bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance, uint32_t layerMask, TriggerInteraction triggers) {
    return PhysicsWorld::active().raycast(ray, hit, maxDistance, layerMask, triggers);
}
std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                                   TriggerInteraction triggers) {
    return PhysicsWorld::active().raycastAll(origin, direction, maxDistance, layerMask, triggers);
}
bool sphereCast(const Vec3& origin, float radius, const Vec3& direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                TriggerInteraction triggers) {
    return PhysicsWorld::active().sphereCast(origin, radius, direction, hit, maxDistance, layerMask, triggers);
}
std::vector<RaycastHit> sphereCastAll(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                                      uint32_t layerMask, TriggerInteraction triggers) {
    return PhysicsWorld::active().sphereCastAll(origin, radius, direction, maxDistance, layerMask, triggers);
}
std::vector<Collider*> overlapSphere(const Vec3& center, float radius, uint32_t layerMask, TriggerInteraction triggers) {
    return PhysicsWorld::active().overlapSphere(center, radius, layerMask, triggers);
}
std::vector<Collider*> overlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation, uint32_t layerMask,
                                  TriggerInteraction triggers) {
    return PhysicsWorld::active().overlapBox(center, halfExtents, rotation, layerMask, triggers);
}
bool checkSphere(const Vec3& center, float radius, uint32_t layerMask, TriggerInteraction triggers) {
    return PhysicsWorld::active().checkSphere(center, radius, layerMask, triggers);
}
bool computePenetration(const Collider& a, const Collider& b, Vec3& direction, float& distance) {
    return PhysicsWorld::active().computePenetration(a, b, direction, distance);
}
void ignoreLayerCollision(int a, int b, bool ignore) { PhysicsWorld::active().ignoreLayerCollision(a, b, ignore); }
bool getIgnoreLayerCollision(int a, int b) { return PhysicsWorld::active().getIgnoreLayerCollision(a, b); }
// The pair is recorded in the active scene's world only; colliders living in another scene need
// that world's own method.
void ignoreCollision(Collider& a, Collider& b, bool ignore) { PhysicsWorld::active().ignoreCollision(a, b, ignore); }
void syncTransforms() { PhysicsWorld::active().syncTransforms(); }
} // namespace Physics

} // namespace platform
