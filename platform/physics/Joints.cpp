/*
 * Turns the fields of the joint components into a JointDesc and reads results back from the
 * constraint. Enabling a joint hands it to its scene's physics world; attachEntry and detachEntry
 * set and clear the link to the entry that holds the constraint. Each concrete joint describes its
 * own axes, while force, torque, angle and velocity are read through the entry and are zero as
 * long as there is no constraint. The registrations at the end expose the fields by name.
 */
#include "platform/physics/Joints.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/detail/WorldImpl.h"

#include <cmath>

namespace platform {

using physics_detail::JointDesc;
using physics_detail::fromBt;

namespace {
// A value other than Locked or Limited falls through to Free, so an unexpected number leaves the
// axis unconstrained.
JointDesc::Motion motion(ConfigurableJointMotion m) {
    switch (m) {
    case ConfigurableJointMotion::Locked: return JointDesc::Motion::Locked;
    case ConfigurableJointMotion::Limited: return JointDesc::Motion::Limited;
    default: return JointDesc::Motion::Free;
    }
}
} // namespace

Joint::Joint() = default;

// A non-null m_world marks the joint as registered. detachEntry clears it, so a joint that is
// already detached skips the removal here and in onDisable.
Joint::~Joint() {
    if (m_world) m_world->impl().removeJoint(*this);
}

void Joint::setConnectedBody(Rigidbody* body) { connectedBody = body; }

// An entry may exist without a constraint, so both pointers are checked before the feedback is
// read.
Vec3 Joint::currentForce() const {
    if (m_entry && m_entry->constraint) return fromBt(m_entry->feedback.m_appliedForceBodyB);
    return Vec3::zero();
}

Vec3 Joint::currentTorque() const {
    if (m_entry && m_entry->constraint) return fromBt(m_entry->feedback.m_appliedTorqueBodyB);
    return Vec3::zero();
}

void Joint::onEnable() {
    if (Scene* scene = object().scene()) PhysicsWorld::of(*scene).impl().addJoint(*this);
}

void Joint::onDisable() {
    if (m_world) m_world->impl().removeJoint(*this);
}

// Stores both pointers without taking ownership, so detachEntry must run before the entry is freed
// or entry() would dangle.
void Joint::attachEntry(physics_detail::JointEntry* entry, PhysicsWorld* world) {
    m_entry = entry;
    m_world = world;
}

void Joint::detachEntry() {
    m_entry = nullptr;
    m_world = nullptr;
}

// Fills in axes, motions, limits and projection only; anchors, break limits and the connected body
// are not written here.
void ConfigurableJoint::describe(JointDesc& d) const {
    d.linear[0] = motion(xMotion);
    d.linear[1] = motion(yMotion);
    d.linear[2] = motion(zMotion);
    d.angular[0] = motion(angularXMotion);
    d.angular[1] = motion(angularYMotion);
    d.angular[2] = motion(angularZMotion);
    // The limit is a distance from the anchor, so its sign is dropped: -0.5 and 0.5 both give 0.5
    // m.
    d.linearLimit = std::fabs(linearLimit.limit);
    d.linearBounce = linearLimit.bounciness;
    // Unlike Y and Z, the X axis has two separate ends, passed on with their signs: -20 and 45 go
    // out as low -20 and high 45.
    d.angularLow[0] = lowAngularXLimit.limit;
    d.angularHigh[0] = highAngularXLimit.limit;
    // The description holds one bounce value per angular axis, so the larger end wins: 0.2 and 0.6
    // give 0.6.
    d.angularBounce[0] = std::max(lowAngularXLimit.bounciness, highAngularXLimit.bounciness);
    // A single limit is mirrored to both sides: 30 or -30 gives -30 to 30 degrees, so low never
    // exceeds high.
    d.angularLow[1] = -std::fabs(angularYLimit.limit);
    d.angularHigh[1] = std::fabs(angularYLimit.limit);
    d.angularBounce[1] = angularYLimit.bounciness;
    d.angularLow[2] = -std::fabs(angularZLimit.limit);
    d.angularHigh[2] = std::fabs(angularZLimit.limit);
    d.angularBounce[2] = angularZLimit.bounciness;
    d.axis = axis;
    d.secondaryAxis = secondaryAxis;
    d.worldSpaceAxes = configuredInWorldSpace;
    d.projection = projectionMode == JointProjectionMode::PositionAndRotation;
    d.projectionDistance = projectionDistance;
    d.projectionAngle = projectionAngle;
}

void FixedJoint::describe(JointDesc& d) const {
    for (int i = 0; i < 3; ++i) {
        d.linear[i] = JointDesc::Motion::Locked;
        d.angular[i] = JointDesc::Motion::Locked;
    }
    d.axis = axis;
}

void HingeJoint::describe(JointDesc& d) const {
    for (int i = 0; i < 3; ++i) {
        d.linear[i] = JointDesc::Motion::Locked;
        d.angular[i] = JointDesc::Motion::Locked;
    }
    // Replaces the lock set by the loop, leaving rotation about the axis as the one possible
    // motion. The limits are copied even when useLimits is off; Free or Limited carries the
    // difference.
    d.angular[0] = useLimits ? JointDesc::Motion::Limited : JointDesc::Motion::Free;
    d.angularLow[0] = limits.min;
    d.angularHigh[0] = limits.max;
    d.angularBounce[0] = limits.bounciness;
    d.axis = axis;
    // A hinge has no second-axis field, so a zero vector goes out, and code reading the
    // description must not treat it as a direction.
    d.secondaryAxis = Vec3(0, 0, 0);
    d.spring = useSpring;
    d.springStiffness = spring.spring;
    d.springDamping = spring.damper;
    d.springTarget = spring.targetPosition;
    d.motor = useMotor;
    d.motorVelocity = motor.targetVelocity;
    d.motorForce = motor.force;
    d.motorFreeSpin = motor.freeSpin;
}

float HingeJoint::angle() const {
    physics_detail::JointEntry* e = entry();
    if (!e || !e->constraint) return 0.0f;
    // Refreshes the constraint's cached frames from the current body poses; without it getAngle
    // would return the value of the last calculation.
    e->constraint->calculateTransforms();
    return -e->constraint->getAngle(0) * math::RAD2DEG; // the engine measures the connected side against ours
}

// Projects the angular velocity of body B relative to body A onto the hinge axis and converts it
// from radians: 2 rad/s gives about 114.6 degrees/s.
float HingeJoint::velocity() const {
    physics_detail::JointEntry* e = entry();
    if (!e || !e->constraint) return 0.0f;
    // getAxis returns the world axis worked out by calculateTransforms, so this call has to come
    // first.
    e->constraint->calculateTransforms();
    const btVector3 axisWorld = e->constraint->getAxis(0);
    const btVector3 wa = e->constraint->getRigidBodyA().getAngularVelocity();
    const btVector3 wb = e->constraint->getRigidBodyB().getAngularVelocity();
    return static_cast<float>((wb - wa).dot(axisWorld)) * math::RAD2DEG;
}

// ---- registration -----------------------------------------------------------

PLATFORM_REGISTER_ENUM(ConfigurableJointMotion, "Locked", "Limited", "Free");
// The names follow the order of the enumerators; a new enumerator needs its name at the same
// position.
PLATFORM_REGISTER_ENUM(JointProjectionMode, "None", "PositionAndRotation");

PLATFORM_REGISTER_STRUCT(SoftJointLimit) {
    t.field("limit", &SoftJointLimit::limit);
    t.field("bounciness", &SoftJointLimit::bounciness);
    t.field("contactDistance", &SoftJointLimit::contactDistance);
}

PLATFORM_REGISTER_STRUCT(JointLimits) {
    t.field("min", &JointLimits::min);
    t.field("max", &JointLimits::max);
    t.field("bounciness", &JointLimits::bounciness);
}

PLATFORM_REGISTER_STRUCT(JointMotor) {
    t.field("targetVelocity", &JointMotor::targetVelocity);
    t.field("force", &JointMotor::force);
    t.field("freeSpin", &JointMotor::freeSpin);
}

// m_world and m_entry are left out because they are runtime links rather than settings.
PLATFORM_REGISTER_COMPONENT(Joint, Component) {
    t.field("connectedBody", &Joint::connectedBody);
    t.field("anchor", &Joint::anchor);
    t.field("axis", &Joint::axis);
    t.field("autoConfigureConnectedAnchor", &Joint::autoConfigureConnectedAnchor);
    t.field("connectedAnchor", &Joint::connectedAnchor);
    t.field("breakForce", &Joint::breakForce);
    t.field("breakTorque", &Joint::breakTorque);
    t.field("enableCollision", &Joint::enableCollision);
    t.field("massScale", &Joint::massScale);
    t.field("connectedMassScale", &Joint::connectedMassScale);
}

PLATFORM_REGISTER_COMPONENT(ConfigurableJoint, Joint) {
    t.field("secondaryAxis", &ConfigurableJoint::secondaryAxis);
    t.field("configuredInWorldSpace", &ConfigurableJoint::configuredInWorldSpace);
    t.field("xMotion", &ConfigurableJoint::xMotion);
    t.field("yMotion", &ConfigurableJoint::yMotion);
    t.field("zMotion", &ConfigurableJoint::zMotion);
    t.field("angularXMotion", &ConfigurableJoint::angularXMotion);
    t.field("angularYMotion", &ConfigurableJoint::angularYMotion);
    t.field("angularZMotion", &ConfigurableJoint::angularZMotion);
    t.field("linearLimit", &ConfigurableJoint::linearLimit);
    t.field("lowAngularXLimit", &ConfigurableJoint::lowAngularXLimit);
    t.field("highAngularXLimit", &ConfigurableJoint::highAngularXLimit);
    t.field("angularYLimit", &ConfigurableJoint::angularYLimit);
    t.field("angularZLimit", &ConfigurableJoint::angularZLimit);
    t.field("projectionMode", &ConfigurableJoint::projectionMode);
    t.field("projectionDistance", &ConfigurableJoint::projectionDistance);
    t.field("projectionAngle", &ConfigurableJoint::projectionAngle);
}

PLATFORM_REGISTER_COMPONENT(FixedJoint, Joint) {}

PLATFORM_REGISTER_COMPONENT(HingeJoint, Joint) {
    t.field("useLimits", &HingeJoint::useLimits);
    t.field("limits", &HingeJoint::limits);
    t.field("useSpring", &HingeJoint::useSpring);
    t.field("spring", &HingeJoint::spring);
    t.field("useMotor", &HingeJoint::useMotor);
    t.field("motor", &HingeJoint::motor);
}

} // namespace platform
