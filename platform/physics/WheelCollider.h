#pragma once
// The physics wheel: a ray-cast suspension with a slip-curve tyre, acting on
// the nearest Rigidbody up the tree. It has no collision shape: bodies do
// not hit it and queries do not see it.
//
// Geometry. The mount point is the object's transformPoint(center); the
// suspension runs along the object's down axis. The wheel centre sits
// between the mount (fully compressed) and suspensionDistance below it
// (fully extended). compression = how far the wheel is pushed up from full
// extension (0..suspensionDistance). The ground test is one ray from the
// mount, suspensionDistance + radius long, against everything except the
// colliders of the wheel's own car (its body tree), triggers and layer 2.
//
// Suspension. force = sprungMass·g + spring·(compression - targetPosition·
//   suspensionDistance) + damper·(compression speed), never below 0, along
// the object's up axis at the force point (tyre bottom raised by
// forceAppPointDistance). targetPosition is the loaded rest point: the share
// of travel at which the spring carries the wheel's share of the body's
// weight (sprungMass, the static split of the mass over the wheels; wheels
// on one axle balance the body only across it, and the moment along the body
// is left to its other supports, such as a foot or a hitch). The
// spring and damper are integrated implicitly against the sprung mass, so
// they stay stable for any rate and mass. Bottoming out adds a bump stop
// that stops the motion into the road and pushes out part of the overlap;
// its force counts as normal load (hit.force) like the spring's.
// Non-finite torques, spring or damper values count as 0.
//
// Tyre. Directions: forwardDir = the steered wheel forward projected on the
// ground, sidewaysDir = cross(normal, forwardDir) (the wheel's right).
// Slips (the friction curves' input; within -1..1 while the wheel turns the
// way the road moves, up to ±2 while it spins against the direction of travel):
//   forwardSlip  = (ω·r - v_forward) / max(|ω·r|, |v_forward|, 1 m/s)
//                  > 0 when the tyre turns faster than the road (wheelspin,
//                  either way along forwardDir), < 0 when slower (braking, lock).
//   sidewaysSlip = v_sideways / max(|v|, 1 m/s)
//                  > 0 while the contact patch slides toward the wheel's right.
//                  A tail stepping out to the right (a left turn turning too
//                  far) gives positive rear slip; stability control brakes the
//                  wheels on the side of positive slip, here the right-hand
//                  ones, which yaws the car back to the right.
// Each curve runs through (0, 0), rises to (extremumSlip, extremumValue),
// eases to (asymptoteSlip, asymptoteValue) and stays flat; it gives a
// coefficient of stiffness × normal load.
// Combined slip. The force comes from both slips together, so a tyre that
// slides one way has less grip left for the other: both are taken against
// one reference speed max(|ω·r|, |v|, 1 m/s) (for pure braking or pure
// cornering that is the reported slip), which makes the slip vector the
// contact patch's sliding velocity. Each is divided by its curve's
// extremumSlip; both curves are read at the length ρ of that normalised
// vector, and the force lies on the ellipse of those two values: pointed
// along the normalised slip while ρ <= 1 (gripping), turning to oppose the
// sliding velocity by ρ = 2. A locked wheel sliding at an angle is pushed
// straight against its slide and corners no more; pure braking and pure
// cornering read their own curve as before.
// Each sub-step solves the force implicitly, F = the force at the slip left
// after the sub-step under F (tyre, wheel spin and body together, with
// gravity and the forces added to the body this step), never more than the
// force that removes the slip: forward, then sideways, then forward again,
// each with the other direction's latest slip. Below 1.5 m/s the tyre may
// hold up to the curve's peak (static grip): no creeping on slopes under
// brakes, no sliding under pushes within the grip. Forward and sideways
// forces then share one friction ellipse of the two peaks.
//
// Spin. Inertia 0.5·mass·radius². Each sub-step ω gains motorTorque·h/I,
// is damped by wheelDampingRate·(ω - ω_road) toward the spin that rolls with
// the road (ω_road = v_forward / radius; 0 while airborne), so damping calms
// wheelspin and lock-up but takes nothing from a wheel rolling freely; then
// it is pulled toward 0 by brakeTorque without reversing (a locked wheel
// stays locked while the brake holds the road torque) and loses road torque
// (tyre force × radius). rpm() = ω·60/2π, signed.
// Sub-steps: stepsBelow while the body is slower than speedThreshold (m/s),
// else stepsAbove (per body: the largest count among its wheels).

#include "platform/physics/Collider.h"

namespace platform {

struct WheelFrictionCurve {
    float extremumSlip = 0.4f;   // slip of the curve's peak
    float extremumValue = 1.0f;  // friction coefficient at the peak
    float asymptoteSlip = 0.8f;  // slip where the curve flattens
    float asymptoteValue = 0.5f; // coefficient from asymptoteSlip on
    float stiffness = 1.0f;      // multiplies the whole curve (0 = no grip)

    // Coefficient at |slip| (before stiffness).
    float evaluate(float slip) const;
    float peak() const { return extremumValue > asymptoteValue ? extremumValue : asymptoteValue; }
};

struct WheelHit {
    Vec3 point;             // world contact point (m)
    Vec3 normal;            // world ground normal
    Vec3 forwardDir;        // tyre rolling direction on the ground
    Vec3 sidewaysDir;       // tyre right on the ground
    float force = 0;        // suspension force (N), the tyre's normal load
    float forwardSlip = 0;  // see the header comment for the sign
    float sidewaysSlip = 0;
    Collider* collider = nullptr; // ground collider
};

class WheelCollider : public Collider {
    PLATFORM_COMPONENT(WheelCollider)
public:
    float radius = 0.5f;                 // m
    float mass = 20.0f;                  // kg, sets the spin inertia
    float suspensionDistance = 0.3f;     // travel (m)
    JointSpring suspensionSpring;
    float forceAppPointDistance = 0.0f;  // m above the tyre bottom where forces act
    Vec3 center;                         // mount point, local (m)
    WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
    WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};
    float motorTorque = 0.0f;            // N·m about the axle, + drives forward
    float brakeTorque = 0.0f;            // N·m, >= 0
    float steerAngle = 0.0f;             // degrees about the object's up axis, + turns right
    float wheelDampingRate = 0.25f;      // N·m per rad/s of spin relative to the road, opposing it

    float rpm() const;                   // signed, + rolling forward
    bool isGrounded() const { return m_state.grounded; }
    float sprungMass() const { return m_state.sprungMass; } // kg of the body carried at rest
    float compression() const { return m_state.compression; } // m from full extension
    bool getGroundHit(WheelHit& hit) const;            // false (hit untouched) when airborne
    // Visual wheel: centre at the current suspension travel, rotation = the
    // object's rotation × steering about up × accumulated spin about right.
    void getWorldPose(Vec3& position, Quat& rotation) const;
    Vec3 worldCenter() const;                          // the position getWorldPose gives
    void configureVehicleSubsteps(float speedThreshold, int stepsBelow, int stepsAbove);
    int substepsFor(float bodySpeed) const;

    Bounds bounds() const override;
    Vec3 closestPoint(const Vec3& p) const override;
    void describe(physics_detail::ShapeDesc& out) const override;
    bool isWheel() const override { return true; }

    // Written by the world's wheel solver.
    struct State {
        float spin = 0.0f;         // rad/s
        float spinAngle = 0.0f;    // degrees, visual
        float compression = 0.0f;  // m
        bool grounded = false;
        WheelHit hit;
        float sprungMass = 0.0f;
        float lastBrake = 0.0f, lastSteer = 0.0f; // inputs of the last step, to wake a resting car
        float steerFor = 0.0f;                      // degrees: the steerAngle steerX/steerZ were taken for
        float steerX = 0.0f, steerZ = 1.0f;         // steered forward in the object's space
    };
    State& state() { return m_state; }
    const State& state() const { return m_state; }

private:
    State m_state;
    float m_substepThreshold = 5.0f; // m/s
    int m_stepsBelow = 8;
    int m_stepsAbove = 4;
};

} // namespace platform
