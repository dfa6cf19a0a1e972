/*
 * Evaluates tyre friction curves and turns the wheel solver's stored state into poses, bounds and
 * readings. Nothing here advances the simulation: spin, compression and the ground hit are read
 * from m_state, so the results are as fresh as the last write to it. worldCenter is the base for
 * getWorldPose, which bounds and closestPoint build on in turn.
 */
#include "platform/physics/WheelCollider.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/detail/WorldImpl.h"

#include <algorithm>
#include <cmath>

namespace platform {

// With extremum (0.4, 1) and asymptote (0.8, 0.5), slip 0.2 gives t = 0.5 and 0.5·1.5 = 0.75 on
// the rise; slip 0.6 gives 1 - 0.5·0.5 = 0.75 on the way down. The floor on ext avoids dividing by
// zero.
float WheelFrictionCurve::evaluate(float slip) const {
    const float s = std::fabs(slip);
    const float ext = std::max(extremumSlip, 1e-4f);
    if (s <= ext) {
        // Rises from 0 with slope 2·value/slip and arrives flat at the peak.
        const float t = s / ext;
        return extremumValue * t * (2.0f - t);
    }
    // An asymptote at or before the peak leaves no falling section, so the curve drops straight to
    // its end value and the divisor below stays positive.
    if (asymptoteSlip <= ext || s >= asymptoteSlip) return asymptoteValue;
    const float t = (s - ext) / (asymptoteSlip - ext);
    return extremumValue + (asymptoteValue - extremumValue) * t * t * (3.0f - 2.0f * t);
}

float WheelCollider::rpm() const { return m_state.spin * 60.0f / (2.0f * math::PI); }

bool WheelCollider::getGroundHit(WheelHit& hit) const {
    if (!m_state.grounded) return false;
    hit = m_state.hit;
    return true;
}

// The part of the travel not yet compressed hangs below the mount: distance 0.3 with compression
// 0.1 puts the centre 0.2 m down.
Vec3 WheelCollider::worldCenter() const {
    const Object& o = object();
    const float travel = std::max(0.0f, suspensionDistance) - m_state.compression;
    return o.transformPoint(center) - (o.rotation() * Vec3::up()) * travel;
}

void WheelCollider::getWorldPose(Vec3& position, Quat& rotation) const {
    position = worldCenter();
    // Applied right to left: spin about the axle, then steering, then the object's rotation.
    // Swapping the first two would leave the axle unsteered.
    rotation = (object().rotation() * Quat::angleAxis(steerAngle, Vec3::up()) *
                Quat::angleAxis(m_state.spinAngle, Vec3::right()))
                   .normalized();
}

// Both counts stay in 1..64, so a step is always split into at least one part. A threshold of 0
// selects stepsAbove at any speed.
void WheelCollider::configureVehicleSubsteps(float speedThreshold, int stepsBelow, int stepsAbove) {
    m_substepThreshold = std::max(0.0f, speedThreshold);
    m_stepsBelow = std::clamp(stepsBelow, 1, 64);
    m_stepsAbove = std::clamp(stepsAbove, 1, 64);
}

int WheelCollider::substepsFor(float bodySpeed) const {
    return bodySpeed < m_substepThreshold ? m_stepsBelow : m_stepsAbove;
}

// A cube of half-edge |radius|, which needs no change as the wheel steers or spins but follows the
// suspension.
Bounds WheelCollider::bounds() const {
    Vec3 p;
    Quat q;
    getWorldPose(p, q);
    const float r = std::fabs(radius);
    Bounds b;
    b.center = p;
    b.extents = Vec3(r, r, r);
    return b;
}

Vec3 WheelCollider::closestPoint(const Vec3& point) const {
    // The tyre as a sphere of its radius around the wheel centre.
    Vec3 p;
    Quat q;
    getWorldPose(p, q);
    const Vec3 d = point - p;
    const float len = d.magnitude();
    const float r = std::fabs(radius);
    // Also covers a point exactly at the centre, where the division below would be by zero.
    if (len <= r) return point;
    return p + d * (r / len);
}

void WheelCollider::describe(physics_detail::ShapeDesc& out) const { out.kind = physics_detail::ShapeKind::None; }

PLATFORM_REGISTER_STRUCT(WheelFrictionCurve) {
    t.field("extremumSlip", &WheelFrictionCurve::extremumSlip);
    t.field("extremumValue", &WheelFrictionCurve::extremumValue);
    t.field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip);
    t.field("asymptoteValue", &WheelFrictionCurve::asymptoteValue);
    t.field("stiffness", &WheelFrictionCurve::stiffness);
}

PLATFORM_REGISTER_STRUCT(JointSpring) {
    t.field("spring", &JointSpring::spring);
    t.field("damper", &JointSpring::damper);
    t.field("targetPosition", &JointSpring::targetPosition);
}

// Only the tuning and input values are registered; the solver state and the sub-step settings are
// not.
PLATFORM_REGISTER_COMPONENT(WheelCollider, Collider) {
    t.field("radius", &WheelCollider::radius);
    t.field("mass", &WheelCollider::mass);
    t.field("suspensionDistance", &WheelCollider::suspensionDistance);
    t.field("suspensionSpring", &WheelCollider::suspensionSpring);
    t.field("forceAppPointDistance", &WheelCollider::forceAppPointDistance);
    t.field("center", &WheelCollider::center);
    t.field("forwardFriction", &WheelCollider::forwardFriction);
    t.field("sidewaysFriction", &WheelCollider::sidewaysFriction);
    t.field("motorTorque", &WheelCollider::motorTorque);
    t.field("brakeTorque", &WheelCollider::brakeTorque);
    t.field("steerAngle", &WheelCollider::steerAngle);
    t.field("wheelDampingRate", &WheelCollider::wheelDampingRate);
}

} // namespace platform
