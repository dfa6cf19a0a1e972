// Registry and synchronisation between the object tree and the physics
// engine's world: building shapes, bodies and joints, pushing and pulling poses.

#include "platform/physics/detail/WorldImpl.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/physics/PhysicsMaterial.h"

#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>

namespace platform::physics_detail {

namespace {


float maxAbs(const Vec3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }
Vec3 absVec(const Vec3& v) { return Vec3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

const PhysicsMaterial* materialOf(const ColliderEntry* e) { return e ? e->collider->sharedMaterial() : nullptr; }

// A body's contact names a child shape, and each child shape carries its collider entry, so the
// shape is asked first. The fallback accepts only an object tagged Collider, because the tag of a
// compound body is a BodyEntry and casting it to ColliderEntry would read the wrong type.
ColliderEntry* entryOfWrapper(const btCollisionObjectWrapper* w) {
    if (ColliderEntry* e = entryOfShape(w->getCollisionShape())) return e;
    // Leaf triangles of meshes and height fields carry no pointer: use the object.
    auto* tag = static_cast<ObjectTag*>(w->getCollisionObject()->getUserPointer());
    if (tag && tag->kind == ObjectTag::Kind::Collider) return static_cast<ColliderEntry*>(tag);
    return nullptr;
}

// Mean friction and bounciness of the two colliders' materials.
bool combineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int, const btCollisionObjectWrapper* w1,
                      int, int) {
    // A collider without a material counts as friction 0.6 and bounciness 0. For example, friction
    // 0.2 against no material gives 0.5 * (0.2 + 0.6) = 0.4, and bounciness 1 against no material
    // gives 0.5. Friction is only kept from going negative, while restitution is held to 0..1.
    const PhysicsMaterial* m0 = materialOf(entryOfWrapper(w0));
    const PhysicsMaterial* m1 = materialOf(entryOfWrapper(w1));
    const float f0 = m0 ? m0->dynamicFriction : 0.6f, f1 = m1 ? m1->dynamicFriction : 0.6f;
    const float b0 = m0 ? m0->bounciness : 0.0f, b1 = m1 ? m1->bounciness : 0.0f;
    cp.m_combinedFriction = std::max(0.0f, 0.5f * (f0 + f1));
    cp.m_combinedRestitution = math::clamp01(0.5f * (b0 + b1));
    return true;
}

// Per child shape pair of compound bodies: layers, ignore lists, same body.
bool childPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
    const ColliderEntry* e0 = entryOfShape(s0);
    const ColliderEntry* e1 = entryOfShape(s1);
    // The hook serves every world in the process, so the world is taken from the entries
    // themselves. Shapes without an entry are let through, since there are no layers or ignore
    // lists to test them by.
    if (!e0 || !e1 || e0->world != e1->world) return true;
    return e0->world->canCollide(*e0, *e1);
}

// Pairs of two single-shape objects (triggers, static colliders) are filtered
// again every step, so filter changes apply to pairs already overlapping.
void filteredNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto* t0 = static_cast<ObjectTag*>(static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject)->getUserPointer());
    auto* t1 = static_cast<ObjectTag*>(static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject)->getUserPointer());
    if (t0 && t1 && t0->kind == ObjectTag::Kind::Collider && t1->kind == ObjectTag::Kind::Collider) {
        auto* c0 = static_cast<ColliderEntry*>(t0);
        auto* c1 = static_cast<ColliderEntry*>(t1);
        if (c0->world == c1->world && !c0->world->canCollide(*c0, *c1)) {
            // The algorithm owns the contact manifold of the pair, so freeing it drops contacts
            // made before the filter changed. The pair itself stays in the broadphase cache: if
            // the filter later allows it, the default callback finds no algorithm and creates a
            // new one.
            if (pair.m_algorithm) {
                pair.m_algorithm->~btCollisionAlgorithm();
                dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
                pair.m_algorithm = nullptr;
            }
            return;
        }
    }
    // Pairs with a body on either side also end up here unfiltered, because a body can mix layers
    // among its shapes. They are decided per child shape by childPairAllowed.
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

// Decides whether two overlapping bounds become a pair at all. It handles three cases by tag: body
// against body, body against separate collider, and two separate colliders. Rules that depend on
// single child shapes are left to the later callbacks.
struct PairFilter : btOverlapFilterCallback {
    explicit PairFilter(WorldImpl& w) : world(w) {}
    WorldImpl& world;

    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
        auto* t0 = static_cast<ObjectTag*>(o0->getUserPointer());
        auto* t1 = static_cast<ObjectTag*>(o1->getUserPointer());
        // An object without a tag was not set up by this class, so it gets Bullet's usual group
        // and mask test, which both sides must pass.
        if (!t0 || !t1) {
            return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
                   (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
        }
        if (t0->kind == ObjectTag::Kind::Body && t1->kind == ObjectTag::Kind::Body) {
            auto* b0 = static_cast<BodyEntry*>(t0);
            auto* b1 = static_cast<BodyEntry*>(t1);
            // A body without solids has an empty compound and nothing to touch. Two kinematic
            // bodies are also refused, since neither could respond to a contact.
            if (b0->solids.empty() || b1->solids.empty()) return false;
            return b0->dynamic() || b1->dynamic();
        }
        if (t0->kind == ObjectTag::Kind::Body || t1->kind == ObjectTag::Kind::Body) {
            auto* b = static_cast<BodyEntry*>(t0->kind == ObjectTag::Kind::Body ? t0 : t1);
            auto* c = static_cast<ColliderEntry*>(t0->kind == ObjectTag::Kind::Body ? t1 : t0);
            if (b->solids.empty()) return false;
            // A trigger or terrain that belongs to this body must not report or push against its
            // own body. For other bodies a trigger accepts kinematic ones too, while a solid
            // static collider matters only to a dynamic body.
            if (c->body == b) return false;
            return c->trigger || b->dynamic();
        }
        auto* c0 = static_cast<ColliderEntry*>(t0);
        auto* c1 = static_cast<ColliderEntry*>(t1);
        if (!c0->trigger && !c1->trigger) return false;
        // Separate colliders move only when they ride on a body and are not static-only. A pair
        // therefore needs at least one trigger and at least one moving side, and two triggers on
        // the same body ignore each other.
        const bool moving0 = c0->body && !c0->staticOnly, moving1 = c1->body && !c1->staticOnly;
        if (!moving0 && !moving1) return false;
        if (c0->body && c0->body == c1->body) return false;
        return world.canCollide(*c0, *c1);
    }
};

// Bullet keeps these callbacks in globals, so they are set once per process and shared by all
// worlds. That is why the callbacks look up the world through the entries instead of holding one.
void installEngineHooks() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    gContactAddedCallback = &combineMaterials;
    gCompoundChildShapePairCallback = &childPairAllowed;
    gCompoundCompoundChildShapePairCallback = &childPairAllowed;
}

// Relative pose of object o in the frame of body object b (no scale).
void relativePose(const Object& b, const Vec3& worldPoint, const Quat& worldRot, Vec3& pos, Quat& rot) {
    // The result is in world units along the body's axes, because scale is already contained in
    // the world point and in the built shape. With an unrotated body at (10, 0, 0), a point at
    // (12, 1, 0) gives (2, 1, 0).
    const Quat inv = Quat::inverse(b.rotation());
    pos = inv * (worldPoint - b.position());
    rot = (inv * worldRot).normalized();
}

} // namespace

// Returns null for a body's compound, which never gets a user pointer. Only shapes finished by
// buildShape lead back to an entry.
ColliderEntry* entryOfShape(const btCollisionShape* shape) {
    return shape ? static_cast<ColliderEntry*>(shape->getUserPointer()) : nullptr;
}

// Ordering the ids first makes the key symmetric: (7, 3) and (3, 7) give the same value. Code that
// adds or removes ignored pairs must build its key here too, or canCollide will not find it.
uint64_t WorldImpl::pairHash(uint64_t a, uint64_t b) {
    if (a > b) std::swap(a, b);
    return a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2));
}

// ---- construction -------------------------------------------------------------

WorldImpl::WorldImpl(PhysicsWorld& o, Scene& s) : owner(o), scene(s) {
    installEngineHooks();
    // Each engine part keeps raw pointers to the ones made before it, so the order of creation
    // matters: configuration, dispatcher, broadphase and solver have to exist before the world.
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    dispatcher->setNearCallback(&filteredNearCallback);
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    filter = std::make_unique<PairFilter>(*this);
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(btVector3(0, -9.81f, 0));
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    // The engine now refreshes bounds only for objects that are awake. Code that moves a sleeping
    // or static object has to call updateSingleAabb itself, as placeStatic, unpark and pushPoses
    // do.
    world->setForceUpdateAllAabbs(false);
    // All bits set means that every layer starts out colliding with every other.
    layerMatrix.fill(0xFFFFFFFFu);
}

WorldImpl::~WorldImpl() {
    // The components have to let go of their entries first, and the engine objects have to leave
    // the world while it exists. The world is then released explicitly, while the dispatcher,
    // broadphase, solver and filter it points to are still alive.
    detachAll();
    world.reset();
}

void WorldImpl::detachAll() {
    // Entries whose objects now live in another scene move to that scene's world.
    std::vector<Ref<Component>> moved;
    // Joints go first: a constraint refers to its rigid bodies, and dropConstraint also lowers the
    // counters kept in the body entries. Both must still exist at that point.
    for (JointEntry* j : jointList) {
        dropConstraint(*j);
        if (j->joint->object().scene() && j->joint->object().scene() != &scene) moved.emplace_back(j->joint);
        j->joint->detachEntry();
    }
    for (ColliderEntry* e : colliderList) {
        removeObjectOf(*e);
        if (e->collider->object().scene() && e->collider->object().scene() != &scene) moved.emplace_back(e->collider);
        e->collider->detachEntry();
    }
    for (BodyEntry* b : bodyList) {
        if (b->inWorld) world->removeRigidBody(b->body.get());
        b->inWorld = false;
        if (b->rb->object().scene() && b->rb->object().scene() != &scene) moved.emplace_back(b->rb);
        b->rb->detachEntry();
    }
    // The lists hold raw pointers into entries that the maps own, so each list is emptied before
    // its map destroys the entries.
    jointList.clear();
    joints.clear();
    colliderList.clear();
    shapeColliders.clear();
    colliders.clear();
    bodyList.clear();
    bodies.clear();
    wheels.clear();
    pairs.clear();
    // Handing over waits until this world is empty, so no component is registered in two worlds at
    // once. The order of the calls does not matter, since the other world works out ownership in
    // its next refresh.
    for (auto& ref : moved) {
        Component* c = ref.get();
        if (!c || !c->isActiveAndEnabled() || !c->object().scene()) continue;
        WorldImpl& other = PhysicsWorld::of(*c->object().scene()).impl();
        if (auto* rb = dynamic_cast<Rigidbody*>(c)) other.addBody(*rb);
        else if (auto* col = dynamic_cast<Collider*>(c)) other.addCollider(*col);
        else if (auto* j = dynamic_cast<Joint*>(c)) other.addJoint(*j);
    }
}

// ---- registration -------------------------------------------------------------

void WorldImpl::addCollider(Collider& c) {
    // Registers the collider and no more. The entry is filled from the component, and marking the
    // structure dirty makes the next refresh find the owning body and create the shape. Adding the
    // same collider twice has no effect.
    if (colliders.count(&c)) return;
    auto e = std::make_unique<ColliderEntry>();
    e->collider = &c;
    e->world = this;
    e->id = c.instanceId();
    e->wheel = c.isWheel();
    e->layer = c.object().layer();
    e->exclude = c.excludeLayers;
    // Wheels never act as triggers, whatever the component says. They also stay out of
    // shapeColliders, so the per-step shape checks skip them.
    e->trigger = c.isTrigger() && !e->wheel;
    c.describe(e->desc);
    colliderList.push_back(e.get());
    if (e->wheel)
        wheels.push_back(static_cast<WheelCollider*>(&c));
    else
        shapeColliders.push_back(e.get());
    // The raw pointers handed out here and in the list stay valid when the unique_ptr moves into
    // the map, because the entry itself does not move on the heap.
    c.attachEntry(e.get(), &owner);
    colliders.emplace(&c, std::move(e));
    structureDirty = true;
}

void WorldImpl::removeCollider(Collider& c, bool sendExits) {
    auto it = colliders.find(&c);
    if (it == colliders.end()) return;
    ColliderEntry* e = it->second.get();
    // Exits go out once the collider is fully gone, so handlers may destroy anything.
    std::vector<PairRecord> exits = takePairsOf(e->id);
    // The pair records are taken out in either case, so no later step can find a pair with the
    // removed collider. Without sendExits they are simply dropped.
    if (!sendExits) exits.clear();
    removeObjectOf(*e);
    if (BodyEntry* b = e->body) {
        // The compound keeps a raw pointer to the child, so the child must be taken out before the
        // entry frees the shape. Bullet fills the gap with its last child, which breaks the match
        // between child indices and solids; the dirty flag makes rebuildBody number them afresh.
        if (e->childIndex >= 0 && b->compound && e->shape) b->compound->removeChildShape(e->shape.get());
        auto drop = [e](std::vector<ColliderEntry*>& v) { v.erase(std::remove(v.begin(), v.end(), e), v.end()); };
        drop(b->solids);
        drop(b->triggers);
        b->shapeDirty = true;
    }
    if (e->wheel) {
        auto* w = static_cast<WheelCollider*>(&c);
        wheels.erase(std::remove(wheels.begin(), wheels.end(), w), wheels.end());
        for (BodyEntry* b : bodyList) b->wheels.erase(std::remove(b->wheels.begin(), b->wheels.end(), w), b->wheels.end());
        if (sendExits) w->state().grounded = false; // not from the destructor: the wheel part is gone there
    }
    colliderList.erase(std::remove(colliderList.begin(), colliderList.end(), e), colliderList.end());
    if (!e->wheel) shapeColliders.erase(std::remove(shapeColliders.begin(), shapeColliders.end(), e), shapeColliders.end());
    c.detachEntry();
    // This destroys the entry, so e is invalid from here on and only the copied pair records may
    // be used.
    colliders.erase(it);
    structureDirty = true;
    for (const PairRecord& rec : exits) deliver(rec, 2);
}

void WorldImpl::addBody(Rigidbody& rb) {
    if (bodies.count(&rb)) return;
    // findBodyFor also climbs to the parents, hence the second test: a body on a parent object is
    // allowed, but a second one on the same object gets no entry.
    if (BodyEntry* other = findBodyFor(rb.object()); other && &other->rb->object() == &rb.object()) {
        Log::warning("Object '" + rb.object().name() + "' has more than one Rigidbody; only the first is simulated");
        return;
    }
    auto b = std::make_unique<BodyEntry>();
    b->rb = &rb;
    b->id = rb.instanceId();
    bodyList.push_back(b.get());
    rb.attachEntry(b.get(), &owner);
    bodies.emplace(&rb, std::move(b));
    structureDirty = true;
}

void WorldImpl::removeBody(Rigidbody& rb) {
    auto it = bodies.find(&rb);
    if (it == bodies.end()) return;
    BodyEntry* b = it->second.get();
    // A body leaving the simulation leaves its object on its physics pose, not a blend.
    if (b->shownVersion != ~0ull && rb.object().poseVersion() == b->shownVersion)
        rb.object().setPositionAndRotation(b->stepToPosition, b->stepToRotation);
    // Constraints refer to the rigid body, so they go before it is removed and destroyed. The
    // joints stay registered and dirty, and the next refresh tries to build them again without
    // this body.
    for (JointEntry* j : jointList)
        if (j->a == b || j->b == b) {
            dropConstraint(*j);
            j->dirty = true;
        }
    rb.detachEntry(); // keeps the velocities for a later enable
    if (b->inWorld) world->removeRigidBody(b->body.get());
    // Clearing the owner turns these colliders into separate ones. They have no engine object of
    // their own yet, and refresh places each one that is neither a child nor in the world.
    for (ColliderEntry* e : b->solids) {
        e->body = nullptr;
        e->childIndex = -1;
    }
    for (ColliderEntry* e : b->triggers) e->body = nullptr;
    for (BodyEntry* other : bodyList)
        if (other->parentBody == b) other->parentBody = nullptr;
    // Catches the owned colliders that are in neither list, namely wheels and terrain. Otherwise
    // they would keep a pointer to the entry erased below.
    for (ColliderEntry* e : colliderList)
        if (e->body == b) e->body = nullptr;
    for (WheelCollider* w : b->wheels) w->state().grounded = false;
    bodyList.erase(std::remove(bodyList.begin(), bodyList.end(), b), bodyList.end());
    bodies.erase(it);
    structureDirty = true;
}

// Registers the joint only. The constraint is made in rebuildJoint during a refresh, once the
// bodies it links have been built.
void WorldImpl::addJoint(Joint& j) {
    if (joints.count(&j)) return;
    auto e = std::make_unique<JointEntry>();
    e->joint = &j;
    jointList.push_back(e.get());
    j.attachEntry(e.get(), &owner);
    joints.emplace(&j, std::move(e));
    structureDirty = true;
}

void WorldImpl::removeJoint(Joint& j) {
    auto it = joints.find(&j);
    if (it == joints.end()) return;
    // The entry owns the constraint while the world and the body counters refer to it, so it is
    // taken out before the entry is erased.
    dropConstraint(*it->second);
    jointList.erase(std::remove(jointList.begin(), jointList.end(), it->second.get()), jointList.end());
    j.detachEntry();
    joints.erase(it);
}

void WorldImpl::migrateForeign() {
    // Objects change scenes only by arriving in one.
    if (Scene::reparentsEverywhere() == seenArrivals) return;
    seenArrivals = Scene::reparentsEverywhere();
    // Foreign components are collected first, because the remove calls change the very lists being
    // walked. They are held as Ref because exit handlers run by removeCollider may destroy others
    // on the list; those read as null and are skipped.
    std::vector<Ref<Component>> moved;
    for (BodyEntry* b : bodyList)
        if (b->rb->object().scene() != &scene) moved.emplace_back(b->rb);
    for (ColliderEntry* e : colliderList)
        if (e->collider->object().scene() != &scene) moved.emplace_back(e->collider);
    for (JointEntry* j : jointList)
        if (j->joint->object().scene() != &scene) moved.emplace_back(j->joint);
    for (auto& ref : moved) {
        Component* c = ref.get();
        if (!c) continue;
        Scene* target = c->object().scene();
        if (auto* rb = dynamic_cast<Rigidbody*>(c)) {
            removeBody(*rb);
            if (target && c->isActiveAndEnabled()) PhysicsWorld::of(*target).impl().addBody(*rb);
        } else if (auto* col = dynamic_cast<Collider*>(c)) {
            removeCollider(*col, true);
            if (target && c->isActiveAndEnabled()) PhysicsWorld::of(*target).impl().addCollider(*col);
        } else if (auto* j = dynamic_cast<Joint*>(c)) {
            removeJoint(*j);
            if (target && c->isActiveAndEnabled()) PhysicsWorld::of(*target).impl().addJoint(*j);
        }
    }
}

// ---- filtering ----------------------------------------------------------------

bool WorldImpl::canCollide(const ColliderEntry& a, const ColliderEntry& b) const {
    // The checks run from cheap to costly. Either side can veto: if a excludes the layer of b, the
    // pair is refused even when b does not exclude the layer of a.
    if (&a == &b) return false;
    // Shapes riding on one body never touch each other. Terrain is exempt from this test since it
    // stays in place even when it is registered under a body.
    if (a.body && a.body == b.body && !a.staticOnly && !b.staticOnly) return false;
    if (!layersCollide(a.layer, b.layer)) return false;
    if ((a.collider->excludeLayers & Layers::maskOf(b.layer)) || (b.collider->excludeLayers & Layers::maskOf(a.layer)))
        return false;
    // The empty test spares the hash for worlds that ignore no pairs, which matters because this
    // runs for many pairs in each step.
    if (!ignoredPairs.empty() && ignoredPairs.count(pairHash(a.id, b.id))) return false;
    return true;
}

// Finds the nearest registered body, starting at the object itself and then going up through its
// parents. A Rigidbody component without an entry, such as a second one on the same object, is
// passed over and the search goes on.
BodyEntry* WorldImpl::findBodyFor(const Object& object) const {
    for (const Object* o = &object; o; o = o->parent()) {
        for (size_t i = 0; i < o->componentCount(); ++i) {
            auto* rb = dynamic_cast<Rigidbody*>(o->componentAt(i));
            if (!rb) continue;
            auto it = bodies.find(rb);
            if (it != bodies.end()) return it->second.get();
        }
    }
    return nullptr;
}

ColliderEntry* WorldImpl::entryAt(const btCollisionObject* object, int childIndex) const {
    auto* tag = static_cast<ObjectTag*>(object->getUserPointer());
    if (!tag) return nullptr;
    if (tag->kind == ObjectTag::Kind::Collider) return static_cast<ColliderEntry*>(tag);
    auto* b = static_cast<BodyEntry*>(tag);
    // This works because rebuildBody keeps solids in the same order as the compound's children.
    // Without a usable index, such as -1, the collider is known only when the body has exactly one
    // solid; otherwise the result is null.
    if (childIndex >= 0 && childIndex < static_cast<int>(b->solids.size())) return b->solids[static_cast<size_t>(childIndex)];
    return b->solids.size() == 1 ? b->solids[0] : nullptr;
}

// ---- shapes -------------------------------------------------------------------

void WorldImpl::buildShape(ColliderEntry& e) {
    // Expects desc and scale to be current. The shape goes first because it points into mesh and
    // heightData. On a failure the shape stays null, which callers take to mean that the collider
    // has nothing to simulate.
    e.shape.reset();
    e.mesh.reset();
    e.heightData.clear();
    e.volume = 0.0f;
    const ShapeDesc& d = e.desc;
    // Primitives use the size of the scale without its sign, so a mirrored scale of -2 acts as 2.
    // Mesh vertices below take the signed scale, because mirroring really changes their form.
    const Vec3 s = absVec(e.scale);
    const std::string& name = e.collider->object().name();
    switch (d.kind) {
    case ShapeKind::None: return;
    case ShapeKind::Box: {
        // The lower bound keeps flat boxes solid. Size (1, 2, 0) with scale (2, 1, 1) gives half
        // extents (1, 1, 0.0001) and a volume of 0.0008.
        const Vec3 h = Vec3::max(Vec3::scale(absVec(d.size), s) * 0.5f, Vec3(1e-4f, 1e-4f, 1e-4f));
        auto box = std::make_unique<btBoxShape>(toBt(h));
        // Bullet's usual margin of 0.04 would be too thick for thin boxes, so it is capped at a
        // quarter of the smallest half extent: a half extent of 0.1 gives 0.025.
        box->setMargin(std::min(0.04f, 0.25f * std::min({h.x, h.y, h.z})));
        e.volume = 8.0f * h.x * h.y * h.z;
        e.shape = std::move(box);
        break;
    }
    case ShapeKind::Sphere: {
        // A sphere cannot be stretched, so the largest scale axis counts: radius 0.5 with scale
        // (1, 3, 2) gives 1.5.
        const float r = std::max(1e-4f, std::fabs(d.radius) * maxAbs(s));
        e.shape = std::make_unique<btSphereShape>(r);
        e.volume = 4.0f / 3.0f * math::PI * r * r * r;
        break;
    }
    case ShapeKind::Capsule: {
        // A direction outside 0..2 falls back to y. Bullet wants the length of the cylinder
        // without its caps. With height 2, radius 0.5 and scale (1, 2, 3) along y, r = 0.5 * 3 =
        // 1.5 and cyl = 2 * 2 - 3 = 1. A capsule shorter than its two caps becomes a sphere.
        const int axis = d.direction < 0 || d.direction > 2 ? 1 : d.direction;
        const float other = axis == 0 ? std::max(s.y, s.z) : (axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
        const float r = std::max(1e-4f, std::fabs(d.radius) * other);
        const float cyl = std::max(0.0f, std::fabs(d.height) * s[axis] - 2.0f * r);
        if (axis == 0)
            e.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
        else if (axis == 1)
            e.shape = std::make_unique<btCapsuleShape>(r, cyl);
        else
            e.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
        e.volume = math::PI * r * r * cyl + 4.0f / 3.0f * math::PI * r * r * r;
        break;
    }
    case ShapeKind::ConvexMesh:
    case ShapeKind::TriangleMesh: {
        if (!d.vertices || d.vertices->empty()) {
            Log::warning("MeshCollider on '" + name + "' has no vertices");
            return;
        }
        const bool dynamicOwner = e.body && e.body->dynamic();
        bool asHull = d.kind == ShapeKind::ConvexMesh;
        if (!asHull && dynamicOwner) {
            Log::warning("MeshCollider on '" + name + "' is not convex but moves with a dynamic body; using its convex hull");
            asHull = true;
        }
        if (asHull) {
            auto hull = std::make_unique<btConvexHullShape>();
            // Passing false puts off the bounds update for each point; recalcLocalAabb then does
            // it once for the whole hull.
            for (const Vec3& v : *d.vertices) hull->addPoint(toBt(Vec3::scale(v, e.scale)), false);
            hull->recalcLocalAabb();
            hull->setMargin(0.01f);
            btVector3 mn, mx;
            hull->getAabb(btTransform::getIdentity(), mn, mx);
            const btVector3 ext = mx - mn;
            // The volume of the bounding box stands in for that of the hull, so it comes out too
            // large for most forms. It serves only as a weight when rebuildBody works out the
            // centre of mass and the inertia.
            e.volume = std::max(1e-9f, static_cast<float>(ext.x() * ext.y() * ext.z()));
            e.shape = std::move(hull);
            break;
        }
        const auto& tris = *d.triangles;
        const int n = static_cast<int>(d.vertices->size());
        auto mesh = std::make_unique<btTriangleMesh>();
        // One or two indices left over at the end do not form a triangle and are ignored: 7
        // indices give 2 triangles.
        for (size_t i = 0; i + 2 < tris.size(); i += 3) {
            const int a = tris[i], b = tris[i + 1], c = tris[i + 2];
            if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) {
                Log::warning("MeshCollider on '" + name + "': triangle " + std::to_string(i / 3) + " has an index outside the vertices; skipped");
                continue;
            }
            mesh->addTriangle(toBt(Vec3::scale((*d.vertices)[static_cast<size_t>(a)], e.scale)),
                              toBt(Vec3::scale((*d.vertices)[static_cast<size_t>(b)], e.scale)),
                              toBt(Vec3::scale((*d.vertices)[static_cast<size_t>(c)], e.scale)));
        }
        if (mesh->getNumTriangles() == 0) {
            Log::warning("MeshCollider on '" + name + "' has no usable triangles");
            return;
        }
        // The shape only points at the mesh data, so the entry takes ownership of the mesh right
        // after. The volume stays 0, which means a triangle mesh has no say in a body's centre of
        // mass.
        e.shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
        e.mesh = std::move(mesh);
        break;
    }
    case ShapeKind::Terrain: {
        const TerrainCollider* t = d.terrain;
        if (!t || !t->hasHeights()) {
            Log::warning("TerrainCollider on '" + name + "' has no height data (resolution² heights and a positive size)");
            return;
        }
        // Bullet reads heights straight from the caller's buffer, so the entry keeps the scaled
        // copy for as long as the shape lives. The buffer must not be resized while the shape
        // exists.
        e.heightData.resize(t->heights.size());
        float lo = math::INF, hi = -math::INF;
        for (size_t i = 0; i < t->heights.size(); ++i) {
            e.heightData[i] = t->heights[i] * t->size.y;
            lo = std::min(lo, e.heightData[i]);
            hi = std::max(hi, e.heightData[i]);
        }
        // Flat terrain still needs a height range that is not empty. placeStatic repeats the same
        // rule, and the two must agree or the surface ends up at the wrong height.
        if (hi - lo < 1e-4f) hi = lo + 1e-4f;
        auto field = std::make_unique<btHeightfieldTerrainShape>(t->resolution, t->resolution, e.heightData.data(), lo, hi, 1, false);
        // The grid has one cell fewer than samples along each side. With resolution 257 and a
        // width of 512, the spacing is 512 / 256 = 2.
        const float cell = 1.0f / static_cast<float>(t->resolution - 1);
        field->setLocalScaling(btVector3(t->size.x * cell, 1.0f, t->size.z * cell));
        e.shape = std::move(field);
        break;
    }
    }
    // This pointer is what entryOfShape reads when contacts and child pairs are traced back to a
    // collider. It requires the entry to keep its address.
    if (e.shape) e.shape->setUserPointer(&e);
}

void WorldImpl::resetPairsOf(ColliderEntry& e) {
    btCollisionObject* obj = e.object ? e.object.get() : (e.body && e.body->body ? e.body->body.get() : nullptr);
    // Frees the contact data cached in the pairs of this object but leaves the pairs in place, so
    // the next step filters them again. For a child collider that means the pairs of its whole
    // body. An object without a broadphase handle has no pairs yet.
    if (obj && obj->getBroadphaseHandle()) world->getPairCache()->cleanProxyFromPairs(obj->getBroadphaseHandle(), dispatcher.get());
}

void WorldImpl::removeObjectOf(ColliderEntry& e) {
    if (e.object) {
        // The world holds a raw pointer, so the object has to leave it before being freed. The
        // shape is kept and can be placed again.
        if (e.inWorld) world->removeCollisionObject(e.object.get());
        e.object.reset();
    }
    e.inWorld = false;
}

// Static solids, triggers and static-only shapes have their own engine objects.
void WorldImpl::placeStatic(ColliderEntry& e) {
    if (!e.shape) buildShape(e);
    if (!e.shape) return;
    const Object& o = e.collider->object();
    Vec3 p = o.transformPoint(e.desc.center);
    Quat q = o.rotation();
    if (e.desc.kind == ShapeKind::Terrain) {
        const TerrainCollider* t = e.desc.terrain;
        // Bullet puts the origin of a height field at the middle of its grid and of its height
        // range, while the object marks the corner. A 100 by 100 terrain with heights from 0 to 20
        // is therefore shifted by (50, 10, 50). The object's rotation and scale are not used.
        const float lo = *std::min_element(e.heightData.begin(), e.heightData.end());
        const float hi = std::max(lo + 1e-4f, *std::max_element(e.heightData.begin(), e.heightData.end()));
        p = o.position() + Vec3(t->size.x * 0.5f, 0.5f * (lo + hi), t->size.z * 0.5f);
        q = Quat::identity();
    }
    if (!e.object) e.object = std::make_unique<btCollisionObject>();
    btCollisionObject& obj = *e.object;
    obj.setCollisionShape(e.shape.get());
    obj.setWorldTransform(toBt(p, q));
    obj.setInterpolationWorldTransform(obj.getWorldTransform());
    // The cast to ObjectTag comes before the conversion to void pointer because readers cast back
    // to ObjectTag. Storing the address of the entry directly could give them a wrong one.
    obj.setUserPointer(static_cast<ObjectTag*>(&e));
    const bool attached = e.body && !e.staticOnly;
    int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (e.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |= attached ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    obj.setCollisionFlags(flags);
    // Static objects never change by themselves: keep them out of the per-step bounds update.
    obj.forceActivationState(attached ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    if (!e.inWorld) {
        world->addCollisionObject(&obj);
        e.inWorld = true;
    } else {
        // A static object sleeps and gets no automatic bounds update, so after a move its bounds
        // have to be put right by hand.
        world->updateSingleAabb(&obj);
    }
}

// ---- bodies -------------------------------------------------------------------

void WorldImpl::applySettings(BodyEntry& b) {
    if (!b.body) return;
    const Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    const bool wasParked = b.parked;
    b.parked = false; // the next pose push parks it again if it still may
    // Setting a mass of 0 makes Bullet mark the body as static, so the static flag is cleared
    // after that call and not before.
    if (rb.isKinematic()) {
        body.setMassProps(0, btVector3(0, 0, 0));
        body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                               btCollisionObject::CF_KINEMATIC_OBJECT);
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        body.setCollisionFlags(body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
        body.setMassProps(rb.mass(), toBt(b.unitInertia * rb.mass()));
        // Only a body that was parked or pinned awake is woken here. One that fell asleep by
        // itself stays asleep.
        if (wasParked || body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
    }
    body.updateInertiaTensor();
    // Damping in 1/s: v' = -d·v gives a factor exp(-d·dt), which the engine
    // expresses as (1 - c)^dt.
    body.setDamping(1.0f - std::exp(-rb.drag()), 1.0f - std::exp(-rb.angularDrag()));
    // The flag is needed besides the zero gravity, because addRigidBody sets the world's gravity
    // on each dynamic body that does not carry it.
    if (rb.useGravity()) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(world->getGravity());
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
}

void WorldImpl::unpark(BodyEntry& b) {
    if (!b.parked) return;
    b.parked = false;
    // A dynamic body may fall asleep again later, while a kinematic one is kept awake for good.
    // Its bounds went stale while it was parked, so they are updated at once.
    b.body->forceActivationState(b.dynamic() ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    if (b.inWorld) world->updateSingleAabb(b.body.get());
}

void WorldImpl::kinematicChanged(BodyEntry& b) {
    // Only the body's mass, flags and collision group change, and the group
    // is taken on entering the world: out and back in, nothing else rebuilt
    // (no ownership or shape depends on it).
    world->removeRigidBody(b.body.get());
    applySettings(b);
    world->addRigidBody(b.body.get());
    const Object& bo = b.rb->object();
    for (JointEntry* j : jointList)
        if (j->a == &b || j->b == &b || j->joint->object().isChildOf(bo)) j->dirty = true;
}

// Rebuilds everything derived from the solids: shapes, centre of mass, inertia and compound. The
// btRigidBody itself is kept when there is one, so its motion carries on. All frames that depend
// on the centre of mass change with it, which is why the joints are marked at the end.
void WorldImpl::rebuildBody(BodyEntry& b) {
    // Out of the world before its old compound loses any child shape.
    if (b.inWorld) world->removeRigidBody(b.body.get());
    b.inWorld = false;
    const Object& bo = b.rb->object();
    const Vec3 bp = bo.position();
    const Quat bq = bo.rotation();

    // Child poses and shapes.
    float totalVolume = 0.0f;
    Vec3 centroid;
    for (ColliderEntry* e : b.solids) {
        const Object& o = e->collider->object();
        e->collider->describe(e->desc);
        e->scale = o.lossyScale();
        buildShape(*e);
        relativePose(bo, o.transformPoint(e->desc.center), o.rotation(), e->relPosition, e->relRotation);
        e->poseVersion = o.poseVersion();
        e->layer = o.layer();
        if (!e->shape) continue;
        totalVolume += e->volume;
        // Weighting by volume assumes the same density throughout. Volume 1 at x = 0 and volume 3
        // at x = 4 put the centre at 12 / 4 = 3. Colliders without a shape do not count.
        centroid += e->relPosition * e->volume;
    }
    Vec3 com = totalVolume > 0 ? centroid / totalVolume : Vec3::zero();
    if (b.rb->centerOfMassSet()) com = b.rb->centerOfMass();

    // Inertia per kg about the centre of mass, diagonal in the body frame.
    Vec3 unit;
    if (totalVolume > 0) {
        for (ColliderEntry* e : b.solids) {
            if (!e->shape) continue;
            const float share = e->volume / totalVolume;
            btVector3 li;
            e->shape->calculateLocalInertia(1.0f, li);
            const btMatrix3x3 r(toBt(e->relRotation));
            // Turns the shape's own inertia into the body frame as R * diag(li) * R transposed.
            // Only the diagonal is used further on, since Bullet stores the local inertia as three
            // values.
            const btMatrix3x3 rotated = r.scaled(li) * r.transpose();
            const Vec3 d = e->relPosition - com;
            const float d2 = d.sqrMagnitude();
            // The parallel axis rule adds the squared distance from each axis. An offset of (3, 0,
            // 0) adds 0 about x and 9 about y and z. The shares add up to 1, so the sum is for one
            // kilogram and applySettings only has to multiply it by the mass.
            unit.x += share * (static_cast<float>(rotated[0][0]) + d2 - d.x * d.x);
            unit.y += share * (static_cast<float>(rotated[1][1]) + d2 - d.y * d.y);
            unit.z += share * (static_cast<float>(rotated[2][2]) + d2 - d.z * d.z);
        }
        // Bullet reads an inertia of 0 as an axis that cannot turn, so a small lower bound keeps
        // each axis free.
        unit = Vec3::max(unit, Vec3(1e-6f, 1e-6f, 1e-6f));
    } else {
        unit = Vec3(0.1f, 0.1f, 0.1f); // a 0.5 m ball
    }

    auto compound = std::make_unique<btCompoundShape>(b.solids.size() > 4);
    int index = 0;
    std::vector<ColliderEntry*> built;
    for (ColliderEntry* e : b.solids) {
        if (!e->shape) {
            e->childIndex = -1;
            continue;
        }
        // Bullet turns a body about the origin of its shape, so children are placed relative to
        // the centre of mass instead of the object's origin.
        compound->addChildShape(toBt(e->relPosition - com, e->relRotation), e->shape.get());
        e->childIndex = index++;
        built.push_back(e);
    }
    // Child index = position in solids.
    for (ColliderEntry* e : b.solids)
        if (!e->shape) built.push_back(e);
    b.solids = built;

    // The engine's pose sits at the centre of mass, not at the object's origin. With com (0, 1,
    // 0), an unrotated object at (5, 0, 0) gives a body at (5, 1, 0). writeBack takes the same
    // offset off again.
    const btTransform pose = toBt(bp + bq * com, bq);
    const bool fresh = !b.body;
    if (fresh) {
        btRigidBody::btRigidBodyConstructionInfo info(b.rb->isKinematic() ? 0.0f : b.rb->mass(), nullptr, compound.get(),
                                                       toBt(unit * b.rb->mass()));
        info.m_startWorldTransform = pose;
        info.m_friction = 0.6f;
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setLinearVelocity(toBt(b.rb->pendingVelocity()));
        b.body->setAngularVelocity(toBt(b.rb->pendingAngularVelocity()));
    } else {
        // Same motion, described at the new centre of mass.
        const btVector3 oldOrigin = b.body->getWorldTransform().getOrigin();
        const btVector3 w = b.body->getAngularVelocity();
        // When a body spins, each point has its own velocity, so the old one is carried over as v
        // + w x r. With w = (0, 0, 2) and the centre moved by (1, 0, 0), this adds (0, 2, 0).
        b.body->setLinearVelocity(b.body->getLinearVelocity() + w.cross(pose.getOrigin() - oldOrigin));
        b.body->setCollisionShape(compound.get());
        b.body->setWorldTransform(pose);
        b.body->setInterpolationWorldTransform(pose);
    }
    b.compound = std::move(compound);
    b.com = com;
    b.unitInertia = unit;
    b.body->setUserPointer(static_cast<ObjectTag*>(&b));
    b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    b.body->setSleepingThresholds(0.1f, 0.1f);
    // Has to run before the body enters the world, because addRigidBody picks the collision group
    // and gravity from the flags set here.
    applySettings(b);
    world->addRigidBody(b.body.get());
    b.inWorld = true;
    b.poseVersion = bo.poseVersion();
    b.shapeDirty = false;
    for (JointEntry* j : jointList)
        if (j->a == &b || j->b == &b || j->joint->object().isChildOf(bo)) j->dirty = true;
}

// ---- structure ------------------------------------------------------------------

void WorldImpl::refresh() {
    // Nested calls return at once, so code reached during a rebuild cannot start another one over
    // half-updated lists.
    if (refreshing) return;
    if (!structureDirty && refreshedAt == RebuildFlag::raisedCount()) return; // nothing asked for since
    refreshing = true;
    std::vector<uint64_t> flagChanged;
    if (structureDirty) {
        structureDirty = false;
        // Body ownership of every collider and wheel.
        for (BodyEntry* b : bodyList) {
            int depth = 0;
            // The search starts at the parent object, because starting at the body's own object
            // would find the body itself.
            b->parentBody = b->rb->object().parent() ? findBodyFor(*b->rb->object().parent()) : nullptr;
            for (BodyEntry* p = b->parentBody; p; p = p->parentBody) ++depth;
            b->depth = depth;
        }
        // Depths may need a second look when parents were listed after children.
        for (BodyEntry* b : bodyList) {
            int depth = 0;
            for (BodyEntry* p = b->parentBody; p && depth < 64; p = p->parentBody) ++depth;
            b->depth = depth;
        }
        // Parents now come before their children. writeBack needs that order: it asks whether the
        // parent was written before it handles the child.
        std::stable_sort(bodyList.begin(), bodyList.end(), [](const BodyEntry* x, const BodyEntry* y) { return x->depth < y->depth; });

        std::unordered_map<BodyEntry*, std::vector<ColliderEntry*>> solids, triggers;
        std::unordered_map<BodyEntry*, std::vector<WheelCollider*>> wheelsOf;
        for (ColliderEntry* e : colliderList) {
            BodyEntry* owner = findBodyFor(e->collider->object());
            const bool trigger = e->collider->isTrigger() && !e->wheel;
            e->collider->describe(e->desc);
            const bool staticOnly = e->desc.kind == ShapeKind::Terrain;
            if (staticOnly && owner && !e->warnedStaticOnly) {
                e->warnedStaticOnly = true;
                Log::warning("TerrainCollider on '" + e->collider->object().name() + "' is under a Rigidbody; it stays static");
            }
            // Must be read before trigger and staticOnly are overwritten below, since it describes
            // the role the collider has had until now, while isChild describes the new one.
            const bool wasChild = e->body && !e->trigger && !e->staticOnly;
            const bool isChild = owner && !trigger && !staticOnly && !e->wheel;
            if (e->wheel) {
                if (owner) wheelsOf[owner].push_back(static_cast<WheelCollider*>(e->collider));
                e->body = owner;
                continue;
            }
            if (isChild) solids[owner].push_back(e);
            else if (trigger && owner && !staticOnly) triggers[owner].push_back(e);
            const bool changed = e->body != owner || e->trigger != trigger || e->staticOnly != staticOnly;
            if (e->trigger != trigger) flagChanged.push_back(e->id); // contacts become overlaps or back
            // The second condition catches colliders that should stand alone but are not in the
            // world, such as solids released by removeBody. Their owner was already cleared there,
            // so changed alone would miss them.
            if (changed || (!isChild && !e->inWorld)) {
                if (wasChild && e->body) {
                    if (e->body->compound && e->shape && e->childIndex >= 0) e->body->compound->removeChildShape(e->shape.get());
                    e->childIndex = -1;
                    e->body->shapeDirty = true;
                }
                if (isChild) {
                    // The shape is about to become part of the owner's compound, so a separate
                    // engine object would make the collider appear twice.
                    removeObjectOf(*e);
                    if (changed) owner->shapeDirty = true;
                }
                e->body = owner;
                e->trigger = trigger;
                e->staticOnly = staticOnly;
                if (!isChild) {
                    e->childIndex = -1;
                    e->scale = e->collider->object().lossyScale();
                    e->layer = e->collider->object().layer();
                    if (changed) {
                        removeObjectOf(*e);
                        buildShape(*e);
                    }
                    placeStatic(*e);
                    e->poseVersion = e->collider->object().poseVersion();
                }
            }
        }
        for (BodyEntry* b : bodyList) {
            std::vector<ColliderEntry*>& s = solids[b];
            // The lists are compared as sets. rebuildBody moves shapeless colliders to the end, so
            // a plain comparison could see a new order as a change and rebuild the body on each
            // refresh.
            std::vector<ColliderEntry*> oldSorted = b->solids, newSorted = s;
            std::sort(oldSorted.begin(), oldSorted.end());
            std::sort(newSorted.begin(), newSorted.end());
            if (oldSorted != newSorted) {
                b->solids = s;
                b->shapeDirty = true;
            }
            b->triggers = triggers[b];
            b->wheels = wheelsOf[b];
        }
    }
    // Bodies come before joints, because rebuildJoint needs finished rigid bodies and their
    // current centres of mass, and rebuildBody marks further joints as dirty.
    for (BodyEntry* b : bodyList)
        if (b->shapeDirty || !b->body) rebuildBody(*b);
    for (JointEntry* j : jointList)
        if (j->dirty) rebuildJoint(*j);
    // Read after the rebuilds, so flags raised while they ran count as handled.
    refreshedAt = RebuildFlag::raisedCount();
    refreshing = false;
    // The exits go out last, with the guard lifted and all lists settled. Ids are kept instead of
    // entry pointers, so an entry that disappears in the meantime leaves nothing dangling.
    for (uint64_t id : flagChanged) sendExitsFor(id);
}

// Runs in two halves around refresh. The first notes what has changed in colliders, bodies and
// joints and marks it; the second copies the object poses into bodies that are now built. Pushing
// before the refresh would use outdated centres of mass.
void WorldImpl::pushPoses() {
    // Only a re-parenting can move a collider or body to another owner, and
    // every one counts as a change of its scene: without one, a move is a move.
    uint64_t treeChanges = scene.reparents();
    if (Runtime* runtime = Runtime::currentOrNull()) treeChanges += runtime->persistentScene().reparents();
    const bool regrouped = treeChanges != seenTreeChanges;
    seenTreeChanges = treeChanges;
    // A wheel moved since it was last looked at may have changed cars, and
    // only a re-parenting can do that: without one the wheels are not walked.
    if (regrouped)
        for (ColliderEntry* e : colliderList) {
            const Object& o = e->collider->object();
            if (!e->wheel || o.poseVersion() == e->poseVersion) continue;
            e->poseVersion = o.poseVersion();
            if (findBodyFor(o) != e->body) structureDirty = true;
        }
    // Shape, trigger and layer edits; poses game code set.
    for (ColliderEntry* e : shapeColliders) {
        Collider& c = *e->collider;
        const Object& o = c.object();
        if ((c.isTrigger() != e->trigger)) structureDirty = true;
        ShapeDesc d;
        c.describe(d);
        const uint64_t version = o.poseVersion();
        const bool moved = version != e->poseVersion;
        bool reshape = !d.sameShape(e->desc);
        if (moved) {
            const Vec3 scale = o.lossyScale();
            // The scale is compared only after a move, which relies on a scale change raising the
            // pose version as well.
            if (!Vec3::approximately(scale, e->scale)) reshape = true;
        }
        const int layer = o.layer();
        if (layer != e->layer || c.excludeLayers != e->exclude) {
            e->layer = layer;
            e->exclude = c.excludeLayers;
            // Pairs that already overlap keep their cached contacts, so the new layers would not
            // reach them without this reset.
            resetPairsOf(*e);
        }
        const bool child = e->body && !e->trigger && !e->staticOnly;
        if (reshape) {
            e->desc = d;
            e->scale = o.lossyScale();
            if (child) {
                e->body->shapeDirty = true;
            } else {
                // The engine object points at the old shape, which buildShape frees, so it is
                // removed first. A child has to wait for refresh instead, since its whole compound
                // is rebuilt.
                removeObjectOf(*e);
                buildShape(*e);
                placeStatic(*e);
            }
            e->poseVersion = version;
            continue;
        }
        if (!moved) continue;
        e->poseVersion = version;
        if (regrouped && !e->staticOnly && findBodyFor(o) != e->body) {
            structureDirty = true; // re-parented into or out of a body
            continue;
        }
        if (child) {
            Vec3 rp;
            Quat rq;
            relativePose(e->body->rb->object(), o.transformPoint(e->desc.center), o.rotation(), rp, rq);
            // A collider that simply moved along with its body keeps the same relative pose and
            // costs no rebuild. Only a shift against the body changes the compound.
            if (!Vec3::approximately(rp, e->relPosition) || Quat::angle(rq, e->relRotation) > 1e-3f) e->body->shapeDirty = true;
        } else if (e->object) {
            placeStatic(*e);
        }
    }
    for (BodyEntry* b : bodyList) {
        const Object& o = b->rb->object();
        if (regrouped && o.poseVersion() != b->poseVersion &&
            (o.parent() ? findBodyFor(*o.parent()) : nullptr) != b->parentBody)
            structureDirty = true; // a body re-parented under another (or out of one)
    }
    // Joint fields edited since the last step take effect in this one.
    markEditedJoints();
    refresh();
    for (BodyEntry* b : bodyList) {
        if (!b->inWorld) continue;
        const Object& o = b->rb->object();
        const uint64_t version = o.poseVersion();
        if (version != b->poseVersion) {
            b->poseVersion = version;
            const btTransform t = toBt(o.position() + o.rotation() * b->com, o.rotation());
            b->body->setWorldTransform(t);
            // Bullet derives a kinematic body's velocity from the difference between these two
            // transforms. Setting both makes this a teleport without velocity.
            b->body->setInterpolationWorldTransform(t);
            // A pose set directly by game code wins over a target requested earlier.
            b->hasKinematicTarget = false;
            // A kinematic body without shapes or joints (a part held in place)
            // has nothing to touch: asleep, it costs the engine no bounds and
            // no broadphase work however often it moves. It is woken, and
            // its bounds put right, as soon as it gets any.
            if (!b->dynamic() && b->solids.empty() && b->constraints == 0) {
                if (!b->parked) {
                    b->body->forceActivationState(ISLAND_SLEEPING);
                    b->parked = true;
                }
            } else if (b->parked) {
                unpark(*b);
            } else {
                world->updateSingleAabb(b->body.get());
                b->body->activate(true);
            }
        }
        if (b->hasKinematicTarget && !b->dynamic()) {
            // The engine derives the kinematic velocity from this move (awake only).
            unpark(*b);
            // Only the world transform is set this time, so the difference from the interpolation
            // transform remains and gives the body a velocity that can push others.
            b->body->setWorldTransform(toBt(b->targetPosition + b->targetRotation * b->com, b->targetRotation));
        }
    }
}

// Physics moved a body's object: every collider riding on it moved by the same
// pose count, so only what game code did to them since still shows as a move
// (a rider re-checked every step would cost a tree walk and a bounds update).
// Attached triggers are separate engine objects: a real step must still place
// them, so writeBack leaves them to be seen as moved.
void WorldImpl::shiftRiders(BodyEntry& b, uint64_t delta, bool triggersToo) {
    const auto shift = [delta](ColliderEntry* e) {
        // Example: if the body's object goes from version 10 to 11, a rider noted at 40 moves on
        // to 41 and still looks unmoved. The value ~0ull is left alone, because adding to it would
        // wrap round to a small ordinary number.
        if (e && e->poseVersion != ~0ull) e->poseVersion += delta;
    };
    for (ColliderEntry* e : b.solids) shift(e);
    for (WheelCollider* w : b.wheels) shift(w->entry());
    if (triggersToo)
        for (ColliderEntry* e : b.triggers) shift(e);
}

void WorldImpl::writeBack() {
    for (BodyEntry* b : bodyList) {
        b->written = false;
        if (!b->inWorld) continue;
        // Valid because refresh sorts parents first, so the parent's flag already belongs to this
        // pass.
        const bool parentWritten = b->parentBody && b->parentBody->written;
        if (!b->dynamic() && !b->hasKinematicTarget) continue; // held where game code put it
        Object& o = b->rb->object();
        if (b->dynamic()) {
            btRigidBody& body = *b->body;
            const float maxW = b->rb->maxAngularVelocity();
            const btVector3 w = body.getAngularVelocity();
            // Keeps the axis and shortens the speed: 10 rad/s with a maximum of 7 becomes 7 about
            // the same axis.
            if (w.length2() > maxW * maxW) body.setAngularVelocity(w.normalized() * maxW);
            // A sleeping body is skipped unless its parent was written. In that case the object
            // was carried along with the parent and has to be put back on its own physics pose.
            if (!body.isActive() && !parentWritten) {
                // At rest: nothing to blend between.
                b->stepFromPosition = b->stepToPosition;
                b->stepFromRotation = b->stepToRotation;
                continue;
            }
            const btTransform& t = body.getWorldTransform();
            const Quat q = fromBt(t.getRotation()).normalized();
            // The blend starts at the pose the object holds before this write and ends at the one
            // it reports afterwards.
            b->stepFromPosition = o.position();
            b->stepFromRotation = o.rotation();
            const uint64_t before = o.poseVersion();
            o.setPositionAndRotation(fromBt(t.getOrigin()) - q * b->com, q);
            shiftRiders(*b, o.poseVersion() - before, false);
            b->stepToPosition = o.position();
            b->stepToRotation = o.rotation();
            b->hasStepPoses = true;
            b->written = true;
        } else if (b->hasKinematicTarget) {
            const uint64_t before = o.poseVersion();
            o.setPositionAndRotation(b->targetPosition, b->targetRotation);
            shiftRiders(*b, o.poseVersion() - before, false);
            b->hasKinematicTarget = false;
            b->written = true;
        }
        if (!b->written) continue;
        b->poseVersion = o.poseVersion();
    }
    // Triggers riding on bodies follow their objects.
    for (BodyEntry* b : bodyList) {
        for (ColliderEntry* e : b->triggers) {
            const Object& o = e->collider->object();
            if (o.poseVersion() == e->poseVersion || !e->object) continue;
            e->object->setWorldTransform(toBt(o.transformPoint(e->desc.center), o.rotation()));
            e->poseVersion = o.poseVersion();
        }
    }
}

// Takes the blended poses off again, so that physics works from the real result of the last step.
// Otherwise pushPoses would take the blend for a move by game code and push it into the engine.
void WorldImpl::restoreInterpolated() {
    for (BodyEntry* b : bodyList) {
        if (b->shownVersion == ~0ull) continue;
        Object& o = b->rb->object();
        const bool untouched = o.poseVersion() == b->shownVersion;
        b->shownVersion = ~0ull;
        if (!untouched) {
            b->hasStepPoses = false; // moved by game code: a teleport, pushed as usual
            continue;
        }
        const uint64_t before = o.poseVersion();
        o.setPositionAndRotation(b->stepToPosition, b->stepToRotation);
        shiftRiders(*b, o.poseVersion() - before, true);
        b->poseVersion = o.poseVersion();
    }
}

void WorldImpl::showInterpolated(float alpha, float fixedDt) {
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    for (BodyEntry* b : bodyList) {
        // The entry's own flags first: most bodies (held parts, static ones)
        // stop there without a look at their components.
        if (!b->inWorld || !b->hasStepPoses || !b->dynamic()) continue;
        const RigidbodyInterpolation mode = b->rb->interpolation();
        if (mode == RigidbodyInterpolation::None) continue;
        Object& o = b->rb->object();
        // The object must still hold what physics (or this blend) put there.
        const uint64_t expected = b->shownVersion != ~0ull ? b->shownVersion : b->poseVersion;
        if (o.poseVersion() != expected) {
            b->shownVersion = ~0ull;
            b->hasStepPoses = false;
            continue;
        }
        Vec3 p;
        Quat q;
        if (mode == RigidbodyInterpolation::Interpolate) {
            // For example, from x = 0 to x = 4 with alpha 0.25 shows x = 1, so the picture trails
            // the simulation by up to one step.
            p = Vec3::lerp(b->stepFromPosition, b->stepToPosition, alpha);
            // One step apart the two rotations differ by a few degrees at most,
            // where the normalised blend is as good as the spherical one.
            q = Quat::lerp(b->stepFromRotation, b->stepToRotation, alpha);
        } else {
            const float ahead = alpha * fixedDt; // s past the last step
            const Vec3 w = fromBt(b->body->getAngularVelocity());
            const float angle = w.magnitude() * ahead * math::RAD2DEG;
            // Without rotation there is no axis to normalise, so the identity is used.
            const Quat turn = angle > 0.0f ? Quat::angleAxis(angle, w.normalized()) : Quat::identity();
            q = turn * b->stepToRotation;
            // The centre of mass travels with the body's velocity; the origin turns about it.
            const Vec3 com = b->stepToPosition + b->stepToRotation * b->com;
            // Example: alpha 0.5 with a step of 0.02 s looks 0.01 s ahead, so a speed of 5 moves
            // the centre of mass by 0.05. Subtracting q * com leads from there back to the
            // object's origin.
            p = com + fromBt(b->body->getLinearVelocity()) * ahead - q * b->com;
        }
        o.setPositionAndRotation(p, q);
        b->shownVersion = o.poseVersion();
        shiftRiders(*b, b->shownVersion - expected, true);
    }
}

// ---- joints ---------------------------------------------------------------------

bool JointDesc::operator==(const JointDesc& o) const {
    // Exact comparison is intended: the applied description is a copy of the same fields, so
    // untouched values match bit for bit. A field left out here would not take effect when edited.
    for (int i = 0; i < 3; ++i)
        if (linear[i] != o.linear[i] || angular[i] != o.angular[i] || angularLow[i] != o.angularLow[i] ||
            angularHigh[i] != o.angularHigh[i] || angularBounce[i] != o.angularBounce[i])
            return false;
    return linearLimit == o.linearLimit && linearBounce == o.linearBounce && axis == o.axis &&
           secondaryAxis == o.secondaryAxis && worldSpaceAxes == o.worldSpaceAxes && projection == o.projection &&
           projectionDistance == o.projectionDistance && projectionAngle == o.projectionAngle && spring == o.spring &&
           springStiffness == o.springStiffness && springDamping == o.springDamping && springTarget == o.springTarget &&
           motor == o.motor && motorVelocity == o.motorVelocity && motorForce == o.motorForce &&
           motorFreeSpin == o.motorFreeSpin && connected == o.connected && anchor == o.anchor &&
           connectedAnchor == o.connectedAnchor && autoConnectedAnchor == o.autoConnectedAnchor &&
           enableCollision == o.enableCollision;
}

void WorldImpl::dropConstraint(JointEntry& j) {
    // Can be called at any time, also without a constraint. The counters tell pushPoses whether a
    // body may be parked, so they must go down exactly once for each constraint. j.a is null when
    // the joint is tied to the world.
    if (j.constraint) {
        world->removeConstraint(j.constraint.get());
        j.constraint.reset();
        if (j.a) --j.a->constraints;
        if (j.b) --j.b->constraints;
    }
    j.a = j.b = nullptr;
}

namespace {
// Joint frame axes from axis and secondary axis (orthonormal, x = axis).
Quat jointFrame(Vec3 x, Vec3 y) {
    x = x.normalized();
    // A zero axis stays short after normalising, while a usable one has length 1. The limit of 0.5
    // tells the two apart, and x is used instead.
    if (x.sqrMagnitude() < 0.5f) x = Vec3::right();
    y = Vec3::projectOnPlane(y, x).normalized();
    if (y.sqrMagnitude() < 0.5f) {
        // Reached when the secondary axis is zero or parallel to x. Up serves unless x itself is
        // nearly vertical: for x = (0, 1, 0) the choice is forward, which cannot be parallel to
        // it.
        y = Vec3::projectOnPlane(std::fabs(x.y) < 0.9f ? Vec3::up() : Vec3::forward(), x).normalized();
    }
    const Vec3 z = Vec3::cross(x, y);
    // Rotation whose forward is z and up is y: its right is x.
    return Quat::lookRotation(z, y);
}

void applyMotion(btGeneric6DofSpring2Constraint& c, int index, JointDesc::Motion m, float lo, float hi) {
    switch (m) {
    case JointDesc::Motion::Locked: c.setLimit(index, 0, 0); break;
    // Bullet tells the modes apart by the order of the limits: equal means locked, low below high
    // means limited, and low above high means free. Sorting them keeps swapped limits from turning
    // into a free axis.
    case JointDesc::Motion::Limited: c.setLimit(index, std::min(lo, hi), std::max(lo, hi)); break;
    case JointDesc::Motion::Free: c.setLimit(index, 1, -1); break;
    }
}
} // namespace

void WorldImpl::rebuildJoint(JointEntry& j) {
    j.dirty = false;
    dropConstraint(j);
    Joint& joint = *j.joint;
    Object& o = joint.object();
    Rigidbody* own = o.getComponent<Rigidbody>();
    auto it = own ? bodies.find(own) : bodies.end();
    if (it == bodies.end() || !it->second->body) {
        if (!j.warned) {
            j.warned = true;
            Log::error(std::string(joint.typeName()) + " on '" + o.name() + "' needs an enabled Rigidbody on the same object");
        }
        // With the description reset, markEditedJoints sees a joint with settings of its own as
        // edited and asks for another try, so it can start working once the body exists. The error
        // is logged only once.
        j.applied = JointDesc{};
        return;
    }
    BodyEntry* self = it->second.get();
    BodyEntry* other = nullptr;
    if (Rigidbody* c = joint.connectedBody.get()) {
        auto ot = bodies.find(c);
        // A connected body that is not registered, has not been built or is the joint's own leaves
        // other null, and the joint is then tied to the world.
        if (ot != bodies.end() && ot->second->body && ot->second.get() != self) other = ot->second.get();
    }
    JointDesc d;
    joint.describe(d);

    // Joint frame in world space.
    const Quat objRot = o.rotation();
    const Quat frameWorld = d.worldSpaceAxes ? jointFrame(d.axis, d.secondaryAxis)
                                             : objRot * jointFrame(d.axis, d.secondaryAxis);
    const Vec3 anchorWorld = o.transformPoint(joint.anchor);
    if (joint.autoConfigureConnectedAnchor)
        joint.connectedAnchor = other ? other->rb->object().inverseTransformPoint(anchorWorld) : anchorWorld;
    const Vec3 connectedWorld = other ? other->rb->object().transformPoint(joint.connectedAnchor) : joint.connectedAnchor;

    const btTransform selfPose = self->body->getWorldTransform();
    // Frames are expressed relative to the engine's poses, which sit at the centre of mass. They
    // become wrong when that centre moves, so rebuildBody marks the joints dirty.
    const btTransform frameB = selfPose.inverse() * toBt(anchorWorld, frameWorld);
    btRigidBody& bodyA = other ? *other->body : btTypedConstraint::getFixedBody();
    const btTransform otherPose = other ? other->body->getWorldTransform() : btTransform::getIdentity();
    const btTransform frameA = otherPose.inverse() * toBt(connectedWorld, frameWorld);

    j.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(bodyA, *self->body, frameA, frameB, RO_XYZ);
    btGeneric6DofSpring2Constraint& c = *j.constraint;
    for (int i = 0; i < 3; ++i) applyMotion(c, i, d.linear[i], -d.linearLimit, d.linearLimit);
    // The engine measures angles of body A (the connected side) against B; ours
    // are the joint's body against the connected one, so x limits flip.
    applyMotion(c, 3, d.angular[0], -d.angularHigh[0] * math::DEG2RAD, -d.angularLow[0] * math::DEG2RAD);
    for (int i = 1; i < 3; ++i)
        applyMotion(c, 3 + i, d.angular[i], d.angularLow[i] * math::DEG2RAD, d.angularHigh[i] * math::DEG2RAD);
    for (int i = 0; i < 3; ++i) {
        if (d.linearBounce > 0) c.setBounce(i, d.linearBounce);
        if (d.angularBounce[i] > 0) c.setBounce(3 + i, d.angularBounce[i]);
    }
    if (d.motor) {
        // The engine's motor drives body A relative to B; ours is the joint's body relative to the connected one.
        c.enableMotor(3, true);
        c.setTargetVelocity(3, -d.motorVelocity * math::DEG2RAD);
        c.setMaxMotorForce(3, std::max(0.0f, d.motorForce));
    }
    j.feedback = btJointFeedback();
    c.setJointFeedback(&j.feedback);
    c.enableFeedback(true);
    // A parked body sleeps with outdated bounds. Waking it comes before the constraint is added,
    // and the raised counter then keeps pushPoses from parking it again.
    unpark(*self);
    if (other) unpark(*other);
    world->addConstraint(&c, !joint.enableCollision);
    self->body->activate(true);
    if (other) other->body->activate(true);
    j.a = other;
    j.b = self;
    ++self->constraints;
    if (other) ++other->constraints;
    const Quat otherRot = other ? fromBt(otherPose.getRotation()) : Quat::identity();
    // Records how the two bodies stood to each other when the joint was built. checkJoints turns
    // the body back to this relation when all rotation is locked.
    j.relRotation = (Quat::inverse(otherRot) * fromBt(selfPose.getRotation())).normalized();

    d.connected = joint.connectedBody.get();
    d.anchor = joint.anchor;
    d.connectedAnchor = joint.connectedAnchor;
    d.autoConnectedAnchor = joint.autoConfigureConnectedAnchor;
    d.enableCollision = joint.enableCollision;
    j.applied = d;
}

// Hinge springs act as torques before the step: τ = spring·(target - angle) - damper·(angular speed).
void WorldImpl::applyJointSprings() {
    for (JointEntry* j : jointList) {
        if (!j->constraint || !j->applied.spring || !j->b) continue;
        btGeneric6DofSpring2Constraint& c = *j->constraint;
        // Angles and axes are cached in the constraint and would otherwise still belong to the
        // poses of the last solve.
        c.calculateTransforms();
        const btVector3 axis = c.getAxis(0);
        const float angle = -static_cast<float>(c.getAngle(0)); // ours: the joint's body against the connected one
        const btRigidBody& a = c.getRigidBodyA();
        btRigidBody& b = *j->b->body;
        const float speed = static_cast<float>((b.getAngularVelocity() - a.getAngularVelocity()).dot(axis));
        // Example: stiffness 10, target 90 degrees and angle 0 give 10 * 1.571 = 15.7. With
        // damping 2 and a speed of 1 rad/s, 13.7 remain. Negative stiffness or damping counts as
        // 0.
        const float torque = std::max(0.0f, j->applied.springStiffness) * (j->applied.springTarget * math::DEG2RAD - angle) -
                             std::max(0.0f, j->applied.springDamping) * speed;
        b.applyTorque(axis * torque);
        // A sleeping body would ignore the torque, so a spring joint keeps its body awake.
        b.activate(true);
        if (j->a && j->a->dynamic()) j->a->body->applyTorque(-axis * torque);
    }
}

void WorldImpl::markEditedJoints() {
    for (JointEntry* j : jointList) {
        JointDesc d;
        j->joint->describe(d);
        // These five fields are filled in by hand here and at the end of rebuildJoint. Both places
        // must cover the same ones, or a joint would look edited in each step.
        d.connected = j->joint->connectedBody.get();
        d.anchor = j->joint->anchor;
        d.connectedAnchor = j->joint->connectedAnchor;
        d.autoConnectedAnchor = j->joint->autoConfigureConnectedAnchor;
        d.enableCollision = j->joint->enableCollision;
        if (!(d == j->applied)) {
            j->dirty = true;
            // Without this, refresh could return early and leave the dirty joint as it was.
            structureDirty = true;
        }
    }
}

void WorldImpl::checkJoints() {
    // Broken joints are only collected in the loop, because destroying one can change jointList
    // while it is being walked.
    std::vector<Ref<Joint>> broken;
    for (JointEntry* j : jointList) {
        if (!j->constraint) continue;
        // The solver wrote these values during the last step. Exceeding either limit is enough to
        // break the joint, and a broken joint is no longer projected.
        const float force = fromBt(j->feedback.m_appliedForceBodyB).magnitude();
        const float torque = fromBt(j->feedback.m_appliedTorqueBodyB).magnitude();
        if (force > j->joint->breakForce || torque > j->joint->breakTorque) {
            broken.emplace_back(j->joint);
            continue;
        }
        if (!j->applied.projection || !j->b) continue;
        // Projection: put the joint's body back onto the anchor (and the locked rotation).
        btGeneric6DofSpring2Constraint& c = *j->constraint;
        btRigidBody& self = *j->b->body;
        // Both frames describe the same anchor, seen from either body. With the joint fully
        // satisfied they coincide, and their distance is the drift.
        const btTransform worldA = c.getRigidBodyA().getWorldTransform() * c.getFrameOffsetA();
        const btTransform worldB = self.getWorldTransform() * c.getFrameOffsetB();
        bool allAngularLocked = true, allLinearLocked = true;
        for (int i = 0; i < 3; ++i) {
            allAngularLocked = allAngularLocked && j->applied.angular[i] == JointDesc::Motion::Locked;
            allLinearLocked = allLinearLocked && j->applied.linear[i] == JointDesc::Motion::Locked;
        }
        btTransform pose = self.getWorldTransform();
        bool changed = false;
        if (allAngularLocked) {
            const Quat otherRot = j->a ? fromBt(j->a->body->getWorldTransform().getRotation()) : Quat::identity();
            const Quat target = (otherRot * j->relRotation).normalized();
            const Quat current = fromBt(pose.getRotation());
            if (Quat::angle(current, target) > j->applied.projectionAngle) {
                // Turn about the anchor so it stays where it is.
                const btVector3 anchor = worldB.getOrigin();
                const btQuaternion delta = toBt(target) * toBt(current).inverse();
                // The body's centre swings around the anchor by the same correcting turn. Turning
                // it about its own centre would move the anchor and add a linear error.
                pose.setOrigin(anchor + quatRotate(delta, pose.getOrigin() - anchor));
                pose.setRotation(toBt(target));
                changed = true;
            }
        }
        if (allLinearLocked) {
            // Computed from the pose after the turn above, so the remaining shift is measured
            // against the corrected rotation. The whole error goes to the joint's own body; the
            // connected one stays where it is.
            const btTransform nowB = pose * c.getFrameOffsetB();
            const btVector3 error = worldA.getOrigin() - nowB.getOrigin();
            if (error.length() > j->applied.projectionDistance) {
                pose.setOrigin(pose.getOrigin() + error);
                changed = true;
            }
        }
        if (changed) {
            self.setWorldTransform(pose);
            self.setInterpolationWorldTransform(pose);
        }
    }
    for (auto& ref : broken) {
        Joint* joint = ref.get();
        // Destroying an earlier joint may have taken this one with it, in which case the Ref is
        // empty. The constraint is dropped here directly, so it stops acting whenever the
        // component itself goes away.
        if (!joint) continue;
        auto it = joints.find(joint);
        if (it != joints.end()) dropConstraint(*it->second);
        if (Runtime* rt = Runtime::currentOrNull()) rt->destroy(joint);
    }
}

} // namespace platform::physics_detail
