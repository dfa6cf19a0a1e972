#pragma once
// Joints between the body on the joint's object and a connected body (none:
// the world). All are built on one six-axis constraint of the physics engine.
//
// Frames: anchor is in the joint object's local space; the joint's x axis is
// `axis`, its y axis `secondaryAxis` made orthogonal (local space, or world
// space when configuredInWorldSpace). connectedAnchor is in the connected
// body's local space (world space without one); with
// autoConfigureConnectedAnchor it is recomputed whenever the joint is built
// so both anchors coincide. The relative rotation at build time is the zero
// angle. Any change of a field rebuilds the joint at the next step.
//
// Approximations: a linear limit is applied per limited axis (a box, not a
// sphere); contactDistance is not used; mass scales are stored but have no
// effect; projection moves the joint's own body back onto its anchor
// after a step when the position error exceeds projectionDistance (and onto
// the locked relative rotation when the angle error exceeds projectionAngle).
// Breaking: when the constraint force exceeds breakForce (N) or its torque
// exceeds breakTorque (N·m) the joint is destroyed.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"
#include "platform/math/Math.h"
#include "platform/physics/PhysicsTypes.h"

namespace platform {

class Rigidbody;
class PhysicsWorld;
namespace physics_detail {
struct JointEntry;
struct JointDesc;
} // namespace physics_detail

enum class ConfigurableJointMotion { Locked, Limited, Free };
enum class JointProjectionMode { None, PositionAndRotation };

struct SoftJointLimit {
    float limit = 0.0f;           // m for the linear limit, degrees for angular ones
    float bounciness = 0.0f;      // 0..1
    float contactDistance = 0.0f; // kept for data, unused
    bool operator==(const SoftJointLimit&) const = default;
};

struct JointLimits {
    float min = 0.0f;        // degrees
    float max = 0.0f;        // degrees
    float bounciness = 0.0f; // 0..1
    bool operator==(const JointLimits&) const = default;
};

struct JointMotor {
    float targetVelocity = 0.0f; // degrees/s
    float force = 0.0f;          // maximum motor torque, N·m
    bool freeSpin = false;       // only drive, never brake
    bool operator==(const JointMotor&) const = default;
};

class Joint : public Component {
    PLATFORM_COMPONENT(Joint)
public:
    Joint();
    ~Joint() override;

    Ref<Rigidbody> connectedBody;          // none: attached to the world
    Vec3 anchor;                           // local (m)
    Vec3 axis = Vec3(1, 0, 0);             // primary axis
    bool autoConfigureConnectedAnchor = true;
    Vec3 connectedAnchor;                  // connected body local (or world) (m)
    float breakForce = math::INF;          // N
    float breakTorque = math::INF;         // N·m
    bool enableCollision = false;          // the two bodies may collide
    float massScale = 1.0f;                // stored only
    float connectedMassScale = 1.0f;       // stored only

    Rigidbody* connected() const { return connectedBody.get(); }
    void setConnectedBody(Rigidbody* body);
    // Constraint force and torque of the last step on the joint's body (N, N·m).
    Vec3 currentForce() const;
    Vec3 currentTorque() const;

    void onEnable() override;
    void onDisable() override;

    // Engine internals.
    virtual void describe(physics_detail::JointDesc& out) const = 0;
    physics_detail::JointEntry* entry() const { return m_entry; }
    void attachEntry(physics_detail::JointEntry* entry, PhysicsWorld* world);
    void detachEntry();

private:
    PhysicsWorld* m_world = nullptr;
    physics_detail::JointEntry* m_entry = nullptr;
};

class ConfigurableJoint : public Joint {
    PLATFORM_COMPONENT(ConfigurableJoint)
public:
    Vec3 secondaryAxis = Vec3(0, 1, 0);
    bool configuredInWorldSpace = false;
    ConfigurableJointMotion xMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion yMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion zMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularXMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularYMotion = ConfigurableJointMotion::Free;
    ConfigurableJointMotion angularZMotion = ConfigurableJointMotion::Free;
    SoftJointLimit linearLimit;        // m from the anchor
    SoftJointLimit lowAngularXLimit;   // degrees (negative side)
    SoftJointLimit highAngularXLimit;  // degrees (positive side)
    SoftJointLimit angularYLimit;      // ± degrees
    SoftJointLimit angularZLimit;      // ± degrees
    JointProjectionMode projectionMode = JointProjectionMode::None;
    float projectionDistance = 0.1f;   // m
    float projectionAngle = 180.0f;    // degrees

    void describe(physics_detail::JointDesc& out) const override;
};

// All six axes locked.
class FixedJoint : public Joint {
    PLATFORM_COMPONENT(FixedJoint)
public:
    void describe(physics_detail::JointDesc& out) const override;
};

// Rotation about `axis` only; optional limits, spring and motor.
class HingeJoint : public Joint {
    PLATFORM_COMPONENT(HingeJoint)
public:
    bool useLimits = false;
    JointLimits limits;
    bool useSpring = false;
    JointSpring spring{0.0f, 0.0f, 0.0f};
    bool useMotor = false;
    JointMotor motor;

    float angle() const;     // degrees from the build-time pose
    float velocity() const;  // degrees/s about the axis
    void describe(physics_detail::JointDesc& out) const override;
};

} // namespace platform
