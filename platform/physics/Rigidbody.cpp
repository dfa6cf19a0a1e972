/*
 * Keeps the settings and motion of one simulated body and passes changes on to its Bullet
 * btRigidBody while that body is in a world. Most calls go through live(), which applies pending
 * world changes first and gives null while nothing is simulated; the members then stand in for the
 * body, so mass or velocity can be set before it exists. attachEntry() links the component to its
 * entry, and detachEntry() brings the velocities back into the members. Bullet places a body at
 * its centre of mass, objects at their own origin, so position() and teleport() convert between
 * the two.
 */
#include "platform/physics/Rigidbody.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/detail/WorldImpl.h"

#include <algorithm>
#include <cmath>

namespace platform {

using physics_detail::BodyEntry;
using physics_detail::fromBt;
using physics_detail::toBt;

namespace {
// Sentinel for "no centre of mass set" in the data property.
bool isUnset(const Vec3& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }
} // namespace

Rigidbody::Rigidbody() = default;

// m_world is non-null only between attachEntry() and detachEntry(), so a body that was already
// detached, or never added, skips the removal.
Rigidbody::~Rigidbody() {
    if (m_world) m_world->impl().removeBody(*this);
}

BodyEntry* Rigidbody::live() const {
    if (!m_world) return nullptr;
    // Pending changes are applied before m_entry is tested, because they can alter the entry or
    // its body. A BodyEntry pointer should therefore be fetched anew through live() rather than
    // kept across calls.
    m_world->impl().refresh();
    return m_entry && m_entry->body && m_entry->inWorld ? m_entry : nullptr;
}

void Rigidbody::attachEntry(BodyEntry* entry, PhysicsWorld* world) {
    m_entry = entry;
    m_world = world;
}

// Must run while the entry's body still exists: its velocities are saved here so that
// pendingVelocity() and pendingAngularVelocity() can hand them to a later body. The computed
// centre of mass is saved too, unless one was set explicitly, which m_com already holds.
void Rigidbody::detachEntry() {
    if (m_entry && m_entry->body) {
        m_velocity = fromBt(m_entry->body->getLinearVelocity());
        m_angularVelocity = fromBt(m_entry->body->getAngularVelocity());
        if (!m_comSet) m_com = m_entry->com;
    }
    m_entry = nullptr;
    m_world = nullptr;
}

void Rigidbody::onEnable() {
    // An object that is in no scene has no world to join, so nothing is registered.
    if (Scene* scene = object().scene()) PhysicsWorld::of(*scene).impl().addBody(*this);
}

void Rigidbody::onDisable() {
    if (m_world) m_world->impl().removeBody(*this);
}

// Without a live body this does nothing; the setters have already stored their values in the
// members.
void Rigidbody::applyMassProperties() {
    if (BodyEntry* e = live()) m_world->impl().applySettings(*e);
}

// ---- mass ---------------------------------------------------------------------

void Rigidbody::setMass(float kg) {
    // Written as !(kg > 0) so that NaN, which fails every comparison, is refused along with zero
    // and negative values. kMaxMass is not checked here, only when loading from data.
    if (!(kg > 0.0f) || !std::isfinite(kg)) {
        // Set from data before the body is on an object: no name to give yet.
        const std::string owner = hasObject() ? " on '" + object().name() + "'" : "";
        Log::warning("Rigidbody" + owner + ": mass " + std::to_string(kg) + " kg is not a positive number; it keeps " +
                     std::to_string(m_mass) + " kg");
        return;
    }
    m_mass = kg;
    applyMassProperties();
}

// A rejected setting leaves the mass as it was and raises the flag that massSetting() reports as
// valid = false. Only a later valid setting clears the flag; calling setMass() directly does not.
void Rigidbody::setMassSetting(MassSetting setting) {
    if (!setting.valid) {
        m_massRejected = true;
        return;
    }
    m_massRejected = false;
    setMass(setting.kg);
}

// Reads and copies the mass as a data field. A value that is not a number, is 0 or less, or is
// above kMaxMass logs an error and clears only the valid flag, leaving kg untouched: 0 and "5" (a
// string) are rejected, 1000000 is accepted. setMassSetting() then turns the flag into a rejected
// body.
template <>
struct FieldTraits<Rigidbody::MassSetting> {
    static void load(Rigidbody::MassSetting& v, const Json& j, LoadContext& ctx) {
        const double kg = j.is_number() ? j.get<double>() : 0.0;
        if (!j.is_number() || !std::isfinite(kg) || kg <= 0.0 || kg > Rigidbody::kMaxMass) {
            ctx.error("mass must be a number above 0 and at most " + std::to_string(static_cast<int>(Rigidbody::kMaxMass)) +
                      " kg, not " + j.dump() + "; the data is rejected");
            v.valid = false;
            return;
        }
        v = {static_cast<float>(kg), true};
    }
    // The valid flag is copied with the mass, so a copy of a rejected setting stays rejected.
    static void copy(const Rigidbody::MassSetting& s, Rigidbody::MassSetting& d, const CloneContext&) { d = s; }
};

// An explicitly set centre is returned without touching the world. Otherwise the entry's computed
// value is used, or the last one saved by detachEntry() when there is no live body.
Vec3 Rigidbody::centerOfMass() const {
    if (m_comSet) return m_com;
    if (BodyEntry* e = live()) return e->com;
    return m_com;
}

// The change is deferred: it marks the shape and the world's structure dirty, to be picked up when
// pending changes are applied, for instance by the next live(). Testing m_entry is enough to use
// m_world, since both are set and cleared together.
void Rigidbody::setCenterOfMass(const Vec3& local) {
    m_com = local;
    m_comSet = true;
    if (m_entry) {
        m_entry->shapeDirty = true;
        m_world->impl().structureDirty = true;
    }
}

void Rigidbody::resetCenterOfMass() {
    m_comSet = false;
    if (m_entry) {
        m_entry->shapeDirty = true;
        m_world->impl().structureDirty = true;
    }
}

Vec3 Rigidbody::worldCenterOfMass() const {
    if (BodyEntry* e = live()) return fromBt(e->body->getCenterOfMassPosition());
    return object().transformPoint(m_com);
}

Vec3 Rigidbody::inertiaTensor() const {
    if (BodyEntry* e = live()) return e->unitInertia * m_mass;
    return Vec3(0.1f, 0.1f, 0.1f) * m_mass;
}

// ---- damping ------------------------------------------------------------------

void Rigidbody::setDrag(float perSecond) {
    // Negative damping becomes 0, and so does NaN, because std::max returns its first argument
    // when the comparison fails.
    m_drag = std::max(0.0f, perSecond);
    applyMassProperties();
}

void Rigidbody::setAngularDrag(float perSecond) {
    m_angularDrag = std::max(0.0f, perSecond);
    applyMassProperties();
}

void Rigidbody::setMaxAngularVelocity(float radPerSec) {
    m_maxAngularVelocity = std::max(0.0f, radPerSec);
    if (BodyEntry* e = live()) {
        const btVector3 w = e->body->getAngularVelocity();
        // The cap is at least 0, so a spin above it has a non-zero length and can be normalized.
        if (w.length() > m_maxAngularVelocity) e->body->setAngularVelocity(w.normalized() * m_maxAngularVelocity);
    }
}

// ---- state --------------------------------------------------------------------

Vec3 Rigidbody::velocity() const {
    if (BodyEntry* e = live()) return fromBt(e->body->getLinearVelocity());
    return m_velocity;
}

// The member is updated even when the body is live or kinematic, but a kinematic body's Bullet
// velocity is left alone. A zero velocity does not wake a sleeping body.
void Rigidbody::setVelocity(const Vec3& mps) {
    m_velocity = mps;
    if (BodyEntry* e = live()) {
        if (m_kinematic) return;
        e->body->setLinearVelocity(toBt(mps));
        if (mps.sqrMagnitude() > 0) e->body->activate(true);
    }
}

Vec3 Rigidbody::angularVelocity() const {
    if (BodyEntry* e = live()) return fromBt(e->body->getAngularVelocity());
    return m_angularVelocity;
}

void Rigidbody::setAngularVelocity(const Vec3& radPerSec) {
    Vec3 w = radPerSec;
    // The spin is shortened to the cap with its axis kept: with a cap of 7, (0, 10, 0) becomes (0,
    // 7, 0).
    if (w.magnitude() > m_maxAngularVelocity) w = w.normalized() * m_maxAngularVelocity;
    m_angularVelocity = w;
    if (BodyEntry* e = live()) {
        if (m_kinematic) return;
        e->body->setAngularVelocity(toBt(w));
        if (w.sqrMagnitude() > 0) e->body->activate(true);
    }
}

// Velocity of the centre of mass plus spin × offset, where the offset is in world axes from the
// centre of mass. A spin of (0, 2, 0) at offset (1, 0, 0) adds (0, 0, -2).
Vec3 Rigidbody::getPointVelocity(const Vec3& worldPoint) const {
    if (BodyEntry* e = live())
        return fromBt(e->body->getVelocityInLocalPoint(toBt(worldPoint) - e->body->getCenterOfMassPosition()));
    return m_velocity + Vec3::cross(m_angularVelocity, worldPoint - object().transformPoint(m_com));
}

Vec3 Rigidbody::position() const {
    if (BodyEntry* e = live()) {
        const btTransform& t = e->body->getWorldTransform();
        // Steps back from the centre of mass to the object's origin, the reverse of teleport(): a
        // body at (1, 0.5, 0) without rotation and with centre (0, 0.5, 0) gives (1, 0, 0).
        return fromBt(t.getOrigin()) - fromBt(t.getRotation()) * e->com;
    }
    return object().position();
}

Quat Rigidbody::rotation() const {
    if (BodyEntry* e = live()) return fromBt(e->body->getWorldTransform().getRotation()).normalized();
    return object().rotation();
}

void Rigidbody::setKinematic(bool kinematic) {
    if (kinematic == m_kinematic) return;
    if (BodyEntry* e = live()) {
        if (kinematic) {
            m_velocity = fromBt(e->body->getLinearVelocity());
            m_angularVelocity = fromBt(e->body->getAngularVelocity());
        }
        // The flag changes before kinematicChanged() runs, so that code reading isKinematic() from
        // there sees the new mode.
        m_kinematic = kinematic;
        m_world->impl().kinematicChanged(*e);
        // A body that becomes dynamic again starts at rest and awake; the velocities saved on
        // entering kinematic mode are not restored.
        if (!kinematic) {
            e->body->setLinearVelocity(btVector3(0, 0, 0));
            e->body->setAngularVelocity(btVector3(0, 0, 0));
            e->body->activate(true);
        }
        return;
    }
    m_kinematic = kinematic;
}

void Rigidbody::setUseGravity(bool use) {
    m_useGravity = use;
    applyMassProperties();
}

// ---- forces -------------------------------------------------------------------

void Rigidbody::addForce(const Vec3& force, ForceMode mode) {
    BodyEntry* e = live();
    // With no body, the modes that change velocity at once add to the stored velocity: an impulse
    // of 10 on 2 kg adds 5 m/s. Force and Acceleration need a step to act over, so they are
    // dropped.
    if (!e) {
        if (mode == ForceMode::VelocityChange) m_velocity += force;
        if (mode == ForceMode::Impulse) m_velocity += force / m_mass;
        return;
    }
    if (m_kinematic) return;
    btRigidBody& b = *e->body;
    b.activate(true);
    switch (mode) {
    case ForceMode::Force: b.applyCentralForce(toBt(force)); break;
    case ForceMode::Acceleration: b.applyCentralForce(toBt(force * m_mass)); break;
    case ForceMode::Impulse: b.applyCentralImpulse(toBt(force)); break;
    case ForceMode::VelocityChange: b.setLinearVelocity(b.getLinearVelocity() + toBt(force)); break;
    }
}

void Rigidbody::addRelativeForce(const Vec3& localForce, ForceMode mode) { addForce(rotation() * localForce, mode); }

void Rigidbody::addForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
    BodyEntry* e = live();
    if (!e) {
        // Without a live body the point of application is ignored, so no spin is stored.
        addForce(force, mode);
        return;
    }
    if (m_kinematic) return;
    btRigidBody& b = *e->body;
    b.activate(true);
    const btVector3 rel = toBt(worldPoint) - b.getCenterOfMassPosition();
    switch (mode) {
    case ForceMode::Force: b.applyForce(toBt(force), rel); break;
    case ForceMode::Acceleration: b.applyForce(toBt(force * m_mass), rel); break;
    case ForceMode::Impulse: b.applyImpulse(toBt(force), rel); break;
    // Multiplying by the mass makes the centre of mass change by exactly `force` in m/s, while the
    // offset still adds spin.
    case ForceMode::VelocityChange: b.applyImpulse(toBt(force * m_mass), rel); break;
    }
}

// Radius is tested first, which also keeps the division away from zero. A force of 100 at distance
// 2 with radius 8 gives 100 × (1 - 0.25) = 75.
float Rigidbody::ExplosionFalloff(float force, float distance, float radius) {
    if (radius <= 0.0f) return force;
    if (distance >= radius) return 0.0f;
    return force * (1.0f - distance / radius);
}

void Rigidbody::addExplosionForce(float force, const Vec3& center, float radius, float upwardsModifier, ForceMode mode) {
    const Vec3 com = worldCenterOfMass();
    const float share = ExplosionFalloff(force, Vec3::distance(com, center), radius);
    // Leaving here keeps a body out of range asleep, since addForce() would wake it even for a
    // zero force.
    if (share == 0.0f) return;
    // Strength uses the true centre, direction the lowered one. With the blast at the origin, the
    // centre of mass at (3, 0, 0), radius 6 and upwardsModifier 4, a force of 100 is halved to 50
    // and points along (0.6, 0.8, 0), giving (30, 40, 0).
    Vec3 direction = com - (center - Vec3::up() * upwardsModifier);
    // A body sitting on the blast point is thrown straight up.
    direction = direction.sqrMagnitude() > 1e-12f ? direction.normalized() : Vec3::up();
    addForce(direction * share, mode);
}

void Rigidbody::addTorque(const Vec3& torque, ForceMode mode) {
    BodyEntry* e = live();
    // Unlike addForce(), every mode is dropped when there is no live body.
    if (!e || m_kinematic) return;
    btRigidBody& b = *e->body;
    b.activate(true);
    switch (mode) {
    case ForceMode::Force: b.applyTorque(toBt(torque)); break;
    case ForceMode::Acceleration: {
        // Torque = I_world · alpha, I_world = R · I_body · Rᵀ.
        const btMatrix3x3& r = b.getWorldTransform().getBasis();
        const Vec3 inertia = e->unitInertia * m_mass;
        // The inertia is diagonal only in the body frame, so the requested acceleration is turned
        // into that frame, scaled per axis and turned back.
        const btVector3 local = r.transpose() * toBt(torque);
        b.applyTorque(r * btVector3(local.x() * inertia.x, local.y() * inertia.y, local.z() * inertia.z));
        break;
    }
    case ForceMode::Impulse: b.applyTorqueImpulse(toBt(torque)); break;
    case ForceMode::VelocityChange: b.setAngularVelocity(b.getAngularVelocity() + toBt(torque)); break;
    }
}

void Rigidbody::addRelativeTorque(const Vec3& localTorque, ForceMode mode) { addTorque(rotation() * localTorque, mode); }

// ---- moving -------------------------------------------------------------------

void Rigidbody::movePosition(const Vec3& p) {
    BodyEntry* e = live();
    if (e && m_kinematic) {
        // The first move since the last target fills in the other half from the current pose. A
        // following moveRotation() then keeps this position, so both calls combine into one target
        // whichever comes first.
        if (!e->hasKinematicTarget) e->targetRotation = rotation();
        e->targetPosition = p;
        e->hasKinematicTarget = true;
        return;
    }
    teleport(p, rotation());
}

void Rigidbody::moveRotation(const Quat& q) {
    BodyEntry* e = live();
    if (e && m_kinematic) {
        if (!e->hasKinematicTarget) e->targetPosition = position();
        e->targetRotation = q.normalized();
        e->hasKinematicTarget = true;
        return;
    }
    teleport(position(), q);
}

void Rigidbody::teleport(const Vec3& p, const Quat& q) {
    const Quat rot = q.normalized();
    object().setPositionAndRotation(p, rot);
    BodyEntry* e = live();
    if (!e) return;
    // Bullet's transform sits at the centre of mass: p = (1, 0, 0) with centre (0, 0.5, 0) and no
    // rotation gives (1, 0.5, 0).
    btTransform t = toBt(p + rot * e->com, rot);
    e->body->setWorldTransform(t);
    e->body->setInterpolationWorldTransform(t);
    // A target left from an earlier movePosition() or moveRotation() would otherwise still pull
    // the body away from its new place.
    e->hasKinematicTarget = false;
    // Records the object's pose version after the move above, marking this pose as one the body
    // already has.
    e->poseVersion = object().poseVersion();
    // Refreshes the bounds in Bullet's broadphase, so that queries made before the next step find
    // the body at its new place.
    m_world->impl().world->updateSingleAabb(e->body.get());
    e->body->activate(true);
}

// ---- sleeping -----------------------------------------------------------------

void Rigidbody::sleep() {
    BodyEntry* e = live();
    if (!e || m_kinematic) return;
    e->body->setLinearVelocity(btVector3(0, 0, 0));
    e->body->setAngularVelocity(btVector3(0, 0, 0));
    e->body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::wakeUp() {
    if (BodyEntry* e = live()) e->body->activate(true);
}

bool Rigidbody::isSleeping() const {
    BodyEntry* e = live();
    // A parked part sleeps only inside the engine: it moves whenever its object does.
    return e && !e->parked && e->body->getActivationState() == ISLAND_SLEEPING;
}

// ---- registration -----------------------------------------------------------

Vec3 Rigidbody::centerOfMassSetting() const {
    // NaN marks a centre that comes from the colliders. Fed back to setCenterOfMassSetting(),
    // where one NaN component is enough, it resets the centre instead of fixing the computed value
    // as a set one.
    const float nan = std::nanf("");
    return m_comSet ? m_com : Vec3(nan, nan, nan);
}

void Rigidbody::setCenterOfMassSetting(Vec3 local) {
    if (isUnset(local))
        resetCenterOfMass();
    else
        setCenterOfMass(local);
}

PLATFORM_REGISTER_ENUM(RigidbodyInterpolation, "None", "Interpolate", "Extrapolate");

// Data goes through the same setters as game code, so clamping applies to both. Mass and centre of
// mass use their setting views instead, because plain values could not carry "rejected" or "not
// set".
PLATFORM_REGISTER_COMPONENT(Rigidbody, Component) {
    using R = Rigidbody;
    t.property("mass", &R::massSetting, &R::setMassSetting);
    t.property("drag", &R::drag, &R::setDrag);
    t.property("angularDrag", &R::angularDrag, &R::setAngularDrag);
    t.property("maxAngularVelocity", &R::maxAngularVelocity, &R::setMaxAngularVelocity);
    t.property("useGravity", &R::useGravity, &R::setUseGravity);
    t.property("isKinematic", &R::isKinematic, &R::setKinematic);
    t.property("interpolation", &R::interpolation, &R::setInterpolation);
    t.property("centerOfMass", &R::centerOfMassSetting, &R::setCenterOfMassSetting);
}

} // namespace platform
