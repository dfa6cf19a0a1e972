/*
 * Runs the car's driving aids once per physics step: brake and traction cuts at the wheels,
 * corrective forces and damping on the body, and a drift model. onPhysicsStep first refreshes two
 * shared factors, groundedFactor and currentStabilityFactor, then calls each enabled aid, and ends
 * with either ApplyDrift or ResetDrift according to the selected preset. Many outputs are eased
 * toward a target through smoothed members that carry over between steps, so new ones also need a
 * neutral value in Reload. OnStart has to run first, since it supplies the axle references and
 * lists.
 */
#include "Vehicle/VEKO_Stability.h"

#include "Data Assets/VEKO_Settings.h"
#include "Vehicle/VEKO_AeroDynamics.h"
#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_Axles.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/TypeRegistry.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>

namespace math = platform::math;
using platform::Vec3;

namespace {
constexpr float kGroundedRise = 0.5f;          // groundedFactor per second on the ground
constexpr float kHandbrakeGroundedFactor = 0.35f;
constexpr float kFrontESPShare = 0.1f;         // of the axle's maximum brake torque per unit of slip
constexpr float kRearESPShare = 0.2f;
constexpr float kNoAxleSteerAngle = 40.0f;     // degrees, full lock without a front axle

// Fraction of the way to a target covered in one step. At 0.02 s a rate of 10 gives 0.2; the clamp
// makes a long step land on the target instead of overshooting it.
float k(float rate, float dt) { return math::clamp01(rate * dt); }
float sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }
float Gravity() { return platform::Physics::gravity().magnitude(); }

template <class F>
void ForEachWheel(const std::vector<platform::Ref<VEKO_Axle>>& axles, F&& f) {
    for (const auto& ref : axles) {
        VEKO_Axle* axle = ref.get();
        if (!axle) continue;
        for (VEKO_WheelCollider* w : {axle->leftWheelCollider.get(), axle->rightWheelCollider.get()})
            if (w) f(*axle, *w);
    }
}

// hit may be read only after a true result. A missing or disabled physics wheel counts as off the
// ground.
bool GroundHit(VEKO_WheelCollider& wheel, platform::WheelHit& hit) {
    const platform::WheelCollider* physics = wheel.WheelCollider();
    return physics && physics->enabled() && physics->getGroundHit(hit);
}
} // namespace

void VEKO_Stability::OnStart() {
    VEKO_Component::OnStart();
    VEKO_CarController* car = CarController();
    if (!car) return;
    AxleManager = car->AxleManager();
    frontAxle = car->FrontAxle();
    rearAxle = car->RearAxle();
    auto copy = [](const VEKO_MainComponent::AxleList& list) {
        return std::vector<platform::Ref<VEKO_Axle>>(list.begin(), list.end());
    };
    poweredAxles = copy(car->PoweredAxles());
    steeringAxles = copy(car->SteeredAxles());
    brakedAxles = copy(car->BrakedAxles());
}

// Puts the carried-over state at its neutral point: 0 for forces and intensities, 1 for factors
// that multiply. The wheel count starts at 4 so that a four-wheeled car standing on the ground
// does not look as if its contact had just changed.
void VEKO_Stability::Reload() {
    ABSEngaged = ESPEngaged = TCSEngaged = false;
    groundedFactor = 0.0f;
    currentStabilityFactor = 1.0f;
    previousGroundedScaling = 1.0f;
    previousGroundedWheelCount = 4;
    driftIntensity = smoothedDriftIntensity = 0.0f;
    smoothedDriftTorque = smoothedDriftForwardForce = smoothedDriftSidewaysForce = Vec3::zero();
    smoothedESPFrontLeftBrake = smoothedESPFrontRightBrake = 0.0f;
    smoothedESPRearLeftBrake = smoothedESPRearRightBrake = 0.0f;
    smoothedWheelForces.clear();
    wheelForceFactor = 0.0f;
    smoothedTractionStiffness = 1.0f;
}

void VEKO_Stability::onPhysicsStep() {
    VEKO_CarController* car = CarController();
    if (!car) return;
    const float dt = platform::Time::deltaTime();
    // Has to come first: the aids below read the factors it computes for this step.
    UpdateFactors(dt);
    if (ESP) ApplyESP(dt);
    if (TCS) ApplyTCS();
    if (ABS) ApplyABS();
    if (steeringHelper) ApplySteeringHelper(dt);
    if (tractionHelper) ApplyTractionHelper(dt);
    if (angularDragHelper) ApplyAngularDragHelper(dt);
    if (driftAngleLimiter) ApplyDriftAngleLimiter(dt);
    VEKO_Settings* settings = VEKOSettings();
    const BehaviorType* preset = settings ? settings->SelectedBehaviorType() : nullptr;
    if (preset && preset->driftMode)
        ApplyDrift(dt);
    else
        ResetDrift();
}

void VEKO_Stability::UpdateFactors(float dt) {
    VEKO_CarController& car = *CarController();
    // On the ground the factor climbs from 0 to 1 in 2 s, while a single step off the ground drops
    // it to 0.
    if (car.IsGrounded())
        groundedFactor += kGroundedRise * dt;
    else
        groundedFactor = 0.0f;
    // A pulled handbrake pins the factor at 0.35, above the 0.1 that ApplyDrift asks for, so a
    // slide can start without waiting for the climb. After release it goes on from there and
    // reaches 1 in 1.3 s.
    if (car.handbrakeInput_V > 0.5f)
        groundedFactor = kHandbrakeGroundedFactor;
    else
        groundedFactor = math::clamp01(groundedFactor);
    // Handbrake at 0.7 leaves the aids 0.3 of their strength; fully pulled it leaves them nothing.
    currentStabilityFactor = math::clamp01(1.0f - car.handbrakeInput_V);
}

// ---- aids on the wheels ------------------------------------------------------------

void VEKO_Stability::ApplyESP(float dt) {
    VEKO_Axle* front = frontAxle.get();
    VEKO_Axle* rear = rearAxle.get();
    if (!front || !rear || !front->leftWheelCollider.get() || !front->rightWheelCollider.get() ||
        !rear->leftWheelCollider.get() || !rear->rightWheelCollider.get())
        return;
    ESPEngaged = false;
    // These are sums, not averages: two wheels at 0.2 give 0.4, and the threshold is compared with
    // that.
    const float F = front->leftWheelCollider.get()->SidewaysSlip() + front->rightWheelCollider.get()->SidewaysSlip();
    const float R = rear->leftWheelCollider.get()->SidewaysSlip() + rear->rightWheelCollider.get()->SidewaysSlip();
    if (std::abs(F) >= engageESPThreshold || std::abs(R) >= engageESPThreshold) ESPEngaged = true;
    const float intensity = ESPIntensity * currentStabilityFactor;
    // Positive slip slides the patch to the right: brake the right-hand wheels.
    auto axleStep = [&](VEKO_Axle& axle, float slip, float share, float& left, float& right) {
        // Example with front slip 0.5, intensity 1 and a maximum torque of 3000: b is 1 × 0.1 ×
        // 3000 = 300, so the right wheel heads for 150 and the left for 0. left and right refer to
        // the smoothed members, which carry the progress to the next step.
        if (std::abs(slip) >= engageESPThreshold && axle.isBrake) {
            const float b = intensity * share * axle.maxBrakeTorque;
            left = math::lerp(left, std::max(0.0f, -slip) * b, k(espBrakeSmoothing, dt));
            right = math::lerp(right, std::max(0.0f, slip) * b, k(espBrakeSmoothing, dt));
            axle.leftWheelCollider.get()->AddBrakeTorque(left);
            axle.rightWheelCollider.get()->AddBrakeTorque(right);
        } else {
            // Below the threshold the stored torque fades at twice the rate and is no longer added
            // to the wheels; it only decides where the next intervention starts.
            left = math::lerp(left, 0.0f, k(2.0f * espBrakeSmoothing, dt));
            right = math::lerp(right, 0.0f, k(2.0f * espBrakeSmoothing, dt));
        }
    };
    axleStep(*front, F, kFrontESPShare, smoothedESPFrontLeftBrake, smoothedESPFrontRightBrake);
    axleStep(*rear, R, kRearESPShare, smoothedESPRearLeftBrake, smoothedESPRearRightBrake);
}

void VEKO_Stability::ApplyTCS() {
    if (poweredAxles.empty()) return;
    TCSEngaged = false;
    const VEKO_CarController& car = *CarController();
    if (car.direction == 0) return;
    const float intensity = TCSIntensity * currentStabilityFactor;
    ForEachWheel(poweredAxles, [&](VEKO_Axle&, VEKO_WheelCollider& wheel) {
        const float slip = wheel.ForwardSlip();
        // The slip must have the sign of the driven direction. With direction -1 and a threshold
        // of 0.35, a slip of -0.6 is cut, while +0.6 is left alone.
        if (std::abs(slip) >= engageTCSThreshold && static_cast<int>(sign(slip)) == car.direction) {
            wheel.CutTractionTCS(intensity);
            TCSEngaged = true;
        }
    });
}

void VEKO_Stability::ApplyABS() {
    if (AxleManager.missing() || brakedAxles.empty()) return;
    ABSEngaged = false;
    const float intensity = ABSIntensity * currentStabilityFactor;
    ForEachWheel(brakedAxles, [&](VEKO_Axle& axle, VEKO_WheelCollider& wheel) {
        // Weighting slip by the brake input spares light braking: at a threshold of 0.35, slip 0.5
        // gives 0.25 at half input, no cut, and 0.5 at full input, a cut.
        if (std::abs(wheel.ForwardSlip()) * axle.brakeInput >= engageABSThreshold) {
            wheel.CutBrakeABS(intensity);
            ABSEngaged = true;
        }
    });
}

// ---- helpers on the body --------------------------------------------------------------

float VEKO_Stability::FullSteerAngle(float steerAngle) const {
    const VEKO_CarController& car = *_carController.get();
    float m = frontAxle.get() ? frontAxle.get()->maxSteerAngle : kNoAxleSteerAngle;
    // Works the full lock out from the present angle and input: 20 degrees at input 0.5 means 40.
    // Inputs up to 0.01 are too close to zero to divide by and keep the fallback above.
    if (std::abs(car.steerInput_P) > 0.01f) m = std::abs(steerAngle / car.steerInput_P);
    return m;
}

void VEKO_Stability::ApplySteeringHelper(float dt) {
    VEKO_CarController& car = *CarController();
    platform::Rigidbody* body = car.Rigid();
    VEKO_Axles* container = AxleManager.get();
    if (!body || body->isKinematic() || !container) return;
    const float weight = body->mass() * Gravity();

    // 1. Share of the weight on the ground, smoothed.
    float hitForces = 0.0f;
    bool anyGrounded = false;
    for (const auto& w : car.AllWheelColliders()) {
        platform::WheelHit hit;
        if (VEKO_WheelCollider* wheel = w.get(); wheel && GroundHit(*wheel, hit)) {
            hitForces += hit.force;
            anyGrounded = true;
        }
    }
    const float W = anyGrounded && weight > 0.0f ? math::clamp01(hitForces / weight) : 0.0f;
    // From 0 with the full weight on the wheels, one 0.02 s step gives 0.11 and already passes the
    // 0.1 gate below; with half the weight it takes two steps (0.055, then 0.104).
    wheelForceFactor = math::lerp(wheelForceFactor, W, k(5.5f, dt));
    // Off the ground this takes another 0.24 per 0.02 s step, so with no wheel loaded the helper
    // is off in less than 0.1 s.
    if (!car.IsGrounded()) wheelForceFactor -= 12.0f * dt;
    if (wheelForceFactor < 0.0f) {
        wheelForceFactor = 0.0f;
        return;
    }
    if (wheelForceFactor < 0.1f) return;

    // 2. Grounded wheels of the axles.
    int total = 0, grounded = 0;
    float S = 0.0f;
    for (const auto& ref : container->Axles()) {
        VEKO_Axle* axle = ref.get();
        if (!axle) continue;
        total += 2;
        for (VEKO_WheelCollider* w : {axle->leftWheelCollider.get(), axle->rightWheelCollider.get()}) {
            platform::WheelHit hit;
            if (w && GroundHit(*w, hit)) {
                ++grounded;
                S += hit.force;
            }
        }
    }
    // Also guards the division by S in SteeringHelperWheel.
    if (S < 0.1f || grounded == 0 || total == 0) return;

    // 3-4. Helper scale from speed and the grounded share.
    const float speed = car.absoluteSpeed();
    // The power weighs lost contact heavily: three wheels of four give 0.75^1.5 = 0.65, two give
    // 0.35.
    float g = std::pow(static_cast<float>(grounded) / static_cast<float>(total), 1.5f) *
              math::lerp(minSpeedHelperStrength, maxSpeedHelperStrength, math::clamp01(speed / fullHelperSpeed));
    if (speed > highSpeedThreshold && grounded < total)
        g *= 1.0f - 0.6f * math::clamp01((speed - highSpeedThreshold) / highSpeedSafetyRange);
    // A change in the number of grounded wheels slows the easing for that one step, from 0.24 to
    // 0.08 at 0.02 s, and the clamp limits any move to 0.15. Heading from 1 to 0 with an unchanged
    // count thus gives 0.85, not 0.76.
    const float rate = grounded != previousGroundedWheelCount ? k(4.0f, dt) : k(12.0f, dt);
    const float moved = math::lerp(previousGroundedScaling, g, rate) - previousGroundedScaling;
    previousGroundedScaling += math::clamp(moved, -0.15f, 0.15f);
    previousGroundedWheelCount = grounded;
    const float G = previousGroundedScaling;

    // 5. Per-wheel forces.
    const Vec3 v = transform().inverseTransformDirection(body->velocity());
    for (const auto& ref : container->Axles())
        if (VEKO_Axle* axle = ref.get())
            for (VEKO_WheelCollider* w : {axle->leftWheelCollider.get(), axle->rightWheelCollider.get()})
                if (w) SteeringHelperWheel(*w, v, S, G, dt);

    // 6. Yaw damping.
    const float c = math::clamp01(currentStabilityFactor * G * 0.5f * wheelForceFactor);
    // With all factors at 1, c is 0.5 and y is 0.9, so the yaw rate falls by 5 percent per step.
    // No dt enters here, so the damping per second depends on the length of the physics step.
    const float y = 1.0f - 0.1f * currentStabilityFactor * G * steerHelperStrength * wheelForceFactor;
    Vec3 omega = body->angularVelocity();
    omega.y = math::lerp(omega.y, omega.y * y, c);
    body->setAngularVelocity(omega);
}

void VEKO_Stability::SteeringHelperWheel(VEKO_WheelCollider& wheel, const Vec3& v, float S, float G, float dt) {
    platform::WheelHit hit;
    if (!GroundHit(wheel, hit)) return;
    VEKO_CarController& car = *CarController();
    platform::Rigidbody& body = *car.Rigid();
    const float speed = car.absoluteSpeed();
    if (hit.force < 5.0f + 10.0f * math::clamp01(speed / 100.0f)) return;
    // Full strength needs a quarter of the car's weight on this wheel: 2943 N for 1200 kg at 9.81
    // m/s².
    const float L = math::clamp01(hit.force / (0.25f * body.mass() * Gravity()));
    const float s = math::clamp01(speed / fullHelperSpeed);
    const float q = (hit.force / S) * steerHelperStrength * G * L * currentStabilityFactor;
    const Vec3 right = transform().right();

    WheelHelperForces& forces = HelperForcesOf(wheel);
    Vec3& lateral = forces.lateral;
    // Pushes against the sideways speed v.x. The gain falls from 2.5 at rest to 1.8 at
    // fullHelperSpeed and above.
    lateral = Vec3::lerp(lateral, -right * (v.x * q * (2.5f - 0.7f * s)), k(steerHelperForceSmoothing, dt));
    body.addForceAtPosition(lateral, hit.point);

    if (std::abs(car.steerAngle) > minSteerAngleForAssist) {
        // For inputs above 0.01 this ratio is simply the size of steerInput_P, because of how
        // FullSteerAngle derives the lock.
        float r = math::clamp01(std::abs(car.steerAngle) / FullSteerAngle(car.steerAngle));
        if (car.steerAngle < 0.0f) r = -r;
        const float a = math::inverseLerp(steerAssistMinSpeed, steerAssistMaxSpeed, speed);
        // The mass factor gives light and heavy cars the same acceleration from this push.
        forces.steer =
            Vec3::lerp(forces.steer, right * (q * r * a * 1.5f * body.mass()), k(steerHelperForceSmoothing, dt));
        body.addForceAtPosition(forces.steer, hit.point);
    } else {
        forces.steer = Vec3::lerp(forces.steer, Vec3::zero(), k(2.0f * steerHelperForceSmoothing, dt));
    }
}

// Finds the wheel's record by address, or adds one at zero. The reference holds only until the
// next push_back, so finish with one wheel before asking for another.
VEKO_Stability::WheelHelperForces& VEKO_Stability::HelperForcesOf(const VEKO_WheelCollider& wheel) {
    for (WheelHelperForces& f : smoothedWheelForces)
        if (f.wheel == &wheel) return f;
    smoothedWheelForces.push_back(WheelHelperForces{&wheel, Vec3::zero(), Vec3::zero()});
    return smoothedWheelForces.back();
}

void VEKO_Stability::ApplyTractionHelper(float dt) {
    VEKO_CarController& car = *CarController();
    platform::Rigidbody* body = car.Rigid();
    VEKO_Axle* front = frontAxle.get();
    if (!car.IsGrounded() || !body || body->isKinematic() || !front) return;
    const Vec3 up = transform().up();
    Vec3 u = body->velocity();
    u -= up * Vec3::dot(u, up);
    bool relax = u.sqrMagnitude() < 0.0001f;
    float beta = 0.0f;
    if (!relax) {
        const float len = u.magnitude();
        const Vec3 d = len > 0.00001f ? u / len : Vec3::zero();
        // Signed angle between heading and travel in the car's floor plane. Rounding can push the
        // dot product slightly past 1, where asin would return NaN, hence the clamp.
        beta = std::asin(math::clamp(Vec3::dot(Vec3::cross(transform().forward(), d), up), -1.0f, 1.0f));
        // Grip is reduced only while the front wheels are turned to the side the car is moving
        // toward; opposite signs or a zero angle ease it back to 1.
        relax = beta * front->steerAngle <= 0.0f;
    }
    if (relax) {
        smoothedTractionStiffness = math::lerp(smoothedTractionStiffness, 1.0f, k(8.0f, dt));
    } else {
        const float s = math::clamp01(car.absoluteSpeed() / fullHelperSpeed);
        const float steer = std::abs(front->steerAngle);
        const float r = math::clamp01(steer / FullSteerAngle(steer));
        const float p = math::clamp01(currentStabilityFactor * (0.7f + 0.5f * s) * (0.4f + 0.6f * r) *
                                      std::abs(body->angularVelocity().y) * tractionHelperStrength);
        // Without yaw p is 0 and the target stays 1. At p 0.5 and fullHelperSpeed it lies halfway
        // between 1 and 0.15, at 0.575. Grip is lost at rate 10 and regained at 6.
        const float target = math::lerp(1.0f, 0.3f - 0.15f * s, p);
        smoothedTractionStiffness =
            math::lerp(smoothedTractionStiffness, target, target < smoothedTractionStiffness ? k(10.0f, dt) : k(6.0f, dt));
    }
    front->tractionHelpedSidewaysStiffness = smoothedTractionStiffness;
}

void VEKO_Stability::ApplyAngularDragHelper(float dt) {
    VEKO_CarController& car = *CarController();
    platform::Rigidbody* body = car.Rigid();
    if (!body || body->isKinematic()) return;
    // At 100 km/h and strength 1 this is 0.1, for a target of 1.0; off the ground it becomes 0.4
    // and 4.0, which damps tumbling more strongly.
    float a = car.absoluteSpeed() * angularDragHelperStrength / 1000.0f;
    if (!car.IsGrounded()) a *= 4.0f;
    float D = 10.0f * math::clamp01(a);
    // A steerInput_V larger than steerInput_P by just 0.01 gives x = 1 and cuts the target to 0.4
    // of itself.
    const float x = (std::abs(car.steerInput_V) - std::abs(car.steerInput_P)) * 100.0f;
    if (x > 0.05f) D *= 1.0f - 0.6f * math::clamp01((std::min(x, 1.0f) - 0.1f) / 0.9f);
    body->setAngularDrag(math::lerp(body->angularDrag(), D * currentStabilityFactor, k(2.0f, dt)));
}

void VEKO_Stability::ApplyDriftAngleLimiter(float dt) {
    platform::Rigidbody* body = CarController()->Rigid();
    if (!body) return;
    const Vec3 velocity = body->velocity();
    if (velocity.sqrMagnitude() < 1e-6f) return;
    const float angle = Vec3::signedAngle(transform().forward(), velocity, Vec3::up());
    // Past the limit the whole angular velocity is damped, not only yaw; the angle itself is not
    // corrected directly.
    if (std::abs(angle) > maxDriftAngle)
        body->setAngularVelocity(Vec3::lerp(body->angularVelocity(), Vec3::zero(),
                                            k(driftAngleCorrectionFactor * groundedFactor * currentStabilityFactor, dt)));
}

// ---- drift model ----------------------------------------------------------------------------

void VEKO_Stability::ApplyDrift(float dt) {
    // Returns without a reset, so a short hop keeps the smoothed drift state. From 0 the factor
    // needs 0.2 s on the ground to get back to 0.1.
    if (groundedFactor < 0.1f) return;
    VEKO_CarController& car = *CarController();
    platform::Rigidbody* body = car.Rigid();
    VEKO_Axle* rear = rearAxle.get();
    if (!body || !rear) {
        ResetDrift();
        return;
    }
    // 1. Rear wheels that carry load.
    int counting = 0;
    float f = 0.0f, l = 0.0f;
    for (VEKO_WheelCollider* w : {rear->leftWheelCollider.get(), rear->rightWheelCollider.get()}) {
        platform::WheelHit hit;
        if (w && GroundHit(*w, hit) && hit.force > 10.0f) {
            ++counting;
            f += w->ForwardSlip();
            l += w->SidewaysSlip();
        }
    }
    if (counting == 0) {
        ResetDrift();
        return;
    }
    // Halved even if only one wheel counts: a single wheel at 0.4 gives 0.2.
    f *= 0.5f;
    l *= 0.5f;

    // 2. Intensity and speed scale.
    smoothedDriftIntensity =
        math::lerp(smoothedDriftIntensity, math::clamp01(1.5f * std::sqrt(std::abs(l))), k(driftForceSmoothing, dt));
    // The square root lets small slips count: slip 0.16 aims at 0.6, and from about 0.44 on the
    // target is 1.
    driftIntensity = smoothedDriftIntensity;
    const float speed = car.absoluteSpeed();
    // The floor of 1 keeps the division valid when both speeds are set equal. Between 20 and 60, a
    // speed of 40 gives 0.5.
    const float s = math::clamp01((speed - driftMinSpeed) / std::max(driftFullForceSpeed - driftMinSpeed, 1.0f));

    // 3. Counter-steering.
    const float e = math::clamp(car.steerInput_P, -1.0f, 1.0f);
    const float sigma = sign(l);
    float boost = 1.0f, side = 1.0f;
    // Steering against the sign of the slip counts as recovery: its yaw term is boosted and the
    // sideways push cut to 0.4. Zero steering is ruled out first because sign(0) is 1.
    if (e != 0.0f && sign(e) != sigma && std::abs(l) > 0.1f) {
        boost = driftCounterSteerRecoveryBoost;
        side = 0.4f;
    }
    const float direction = static_cast<float>(car.direction);

    // 4. Yaw torque.
    const float Y = boost * e * direction +
                    sigma * driftThrottleYawFactor * driftIntensity * std::abs(car.throttleInput_P) * direction;
    // Example for Y: with boost 1.5, steering -0.4, sigma 1, yaw factor 0.5, intensity 0.6 and
    // full throttle going forward, it is -0.6 + 0.3 = -0.3, so the recovery outweighs the
    // throttle.
    const Vec3 torqueTarget = Vec3::up() * (Y * driftYawTorqueMultiplier * s * groundedFactor);
    smoothedDriftTorque = Vec3::lerp(smoothedDriftTorque, torqueTarget, k(driftForceSmoothing, dt));
    body->addRelativeTorque(smoothedDriftTorque, platform::ForceMode::Acceleration);

    // 5. Yaw-rate cap; authored in degrees per second, the body's rate is radians.
    if (driftMaxAngularVelocity > 0.0f) {
        const float cap = driftMaxAngularVelocity * math::DEG2RAD;
        Vec3 omega = body->angularVelocity();
        if (std::abs(omega.y) > cap) {
            omega.y = math::lerp(omega.y, cap * sign(omega.y), k(5.0f, dt));
            body->setAngularVelocity(omega);
        }
    }

    // 6-8. Forces that keep the slide going.
    const float n = counting == 2 ? 1.0f : 0.5f;
    // Reaches 1 at a forward slip of 0.25. With no forward slip only the throttle-fed part of the
    // forward force is left, and the sideways target is 0.
    const float phi = math::clamp01(4.0f * std::abs(f));
    VEKO_AeroDynamics* aero = car.AeroDynamics();
    const Vec3 P = aero ? aero->COM()->position() : transform().position();
    const float forward = std::abs(l) * driftForwardForceMultiplier * phi +
                          driftMomentumMaintenanceForce * driftIntensity * std::abs(car.throttleInput_P);
    smoothedDriftForwardForce = Vec3::lerp(smoothedDriftForwardForce,
                                           transform().forward() * (forward * s * direction * groundedFactor * n),
                                           k(driftForceSmoothing, dt));
    body->addForceAtPosition(smoothedDriftForwardForce, P);
    smoothedDriftSidewaysForce = Vec3::lerp(
        smoothedDriftSidewaysForce,
        transform().right() * (driftSidewaysForceMultiplier * l * phi * side * s * direction * groundedFactor * n),
        k(driftForceSmoothing, dt));
    body->addForceAtPosition(smoothedDriftSidewaysForce, P);

    // 9. Looser tyres while sliding.
    const float rate = k(driftIntensity > 0.1f ? driftFrictionResponseSpeed : driftFrictionRecoverySpeed, dt);
    const float amount = math::clamp01(driftIntensity);
    if (VEKO_Axles* container = AxleManager.get()) {
        for (const auto& ref : container->Axles()) {
            VEKO_Axle* axle = ref.get();
            if (!axle) continue;
            VEKO_WheelCollider* right = axle->rightWheelCollider.get();
            // An axle is rear if its right wheel sits behind its parent's origin. The left wheel
            // follows that result, and an axle without a right wheel is handled as front.
            const bool isRear = right && right->transform().localPosition().z < 0.0f;
            const float forwardTarget = isRear ? math::lerp(1.0f, driftRearForwardStiffnessMin, amount) : 1.0f;
            // Front tyres give way only half as far: a minimum of 0.6 ends at 0.8.
            const float sidewaysTarget = isRear ? math::lerp(1.0f, driftRearSidewaysStiffnessMin, amount)
                                                : math::lerp(1.0f, driftFrontSidewaysStiffnessMin, 0.5f * amount);
            for (VEKO_WheelCollider* w : {axle->leftWheelCollider.get(), right}) {
                if (!w) continue;
                w->driftForwardStiffnessMultiplier = math::lerp(w->driftForwardStiffnessMultiplier, forwardTarget, rate);
                w->driftSidewaysStiffnessMultiplier = math::lerp(w->driftSidewaysStiffnessMultiplier, sidewaysTarget, rate);
            }
        }
    }
}

// Puts the wheels' drift multipliers back to 1 at once, without the easing of ApplyDrift. It runs
// on each step without a drift preset, so values written to them elsewhere do not last.
void VEKO_Stability::ResetDrift() {
    driftIntensity = smoothedDriftIntensity = 0.0f;
    VEKO_CarController* car = CarController();
    if (!car) return;
    for (const auto& w : car->AllWheelColliders())
        if (VEKO_WheelCollider* wheel = w.get()) wheel->driftForwardStiffnessMultiplier = wheel->driftSidewaysStiffnessMultiplier = 1.0f;
}

// Only switches and tuning values are registered; the engaged flags, factors and smoothed state
// are left out.
PLATFORM_REGISTER_COMPONENT(VEKO_Stability, VEKO_Component) {
    using S = VEKO_Stability;
    t.field("ABS", &S::ABS);
    t.field("ESP", &S::ESP);
    t.field("TCS", &S::TCS);
    t.field("engageABSThreshold", &S::engageABSThreshold);
    t.field("engageESPThreshold", &S::engageESPThreshold);
    t.field("engageTCSThreshold", &S::engageTCSThreshold);
    t.field("ABSIntensity", &S::ABSIntensity);
    t.field("ESPIntensity", &S::ESPIntensity);
    t.field("TCSIntensity", &S::TCSIntensity);
    t.field("steeringHelper", &S::steeringHelper);
    t.field("tractionHelper", &S::tractionHelper);
    t.field("angularDragHelper", &S::angularDragHelper);
    t.field("driftAngleLimiter", &S::driftAngleLimiter);
    t.field("maxDriftAngle", &S::maxDriftAngle);
    t.field("driftAngleCorrectionFactor", &S::driftAngleCorrectionFactor);
    t.field("steerHelperStrength", &S::steerHelperStrength);
    t.field("tractionHelperStrength", &S::tractionHelperStrength);
    t.field("angularDragHelperStrength", &S::angularDragHelperStrength);
    t.field("minSpeedHelperStrength", &S::minSpeedHelperStrength);
    t.field("maxSpeedHelperStrength", &S::maxSpeedHelperStrength);
    t.field("fullHelperSpeed", &S::fullHelperSpeed);
    t.field("minSteerAngleForAssist", &S::minSteerAngleForAssist);
    t.field("steerAssistMinSpeed", &S::steerAssistMinSpeed);
    t.field("steerAssistMaxSpeed", &S::steerAssistMaxSpeed);
    t.field("highSpeedThreshold", &S::highSpeedThreshold);
    t.field("highSpeedSafetyRange", &S::highSpeedSafetyRange);
    t.field("driftForceSmoothing", &S::driftForceSmoothing);
    t.field("espBrakeSmoothing", &S::espBrakeSmoothing);
    t.field("steerHelperForceSmoothing", &S::steerHelperForceSmoothing);
    t.field("driftYawTorqueMultiplier", &S::driftYawTorqueMultiplier);
    t.field("driftForwardForceMultiplier", &S::driftForwardForceMultiplier);
    t.field("driftSidewaysForceMultiplier", &S::driftSidewaysForceMultiplier);
    t.field("driftMinSpeed", &S::driftMinSpeed);
    t.field("driftFullForceSpeed", &S::driftFullForceSpeed);
    t.field("driftThrottleYawFactor", &S::driftThrottleYawFactor);
    t.field("driftRearSidewaysStiffnessMin", &S::driftRearSidewaysStiffnessMin);
    t.field("driftRearForwardStiffnessMin", &S::driftRearForwardStiffnessMin);
    t.field("driftFrontSidewaysStiffnessMin", &S::driftFrontSidewaysStiffnessMin);
    t.field("driftFrictionResponseSpeed", &S::driftFrictionResponseSpeed);
    t.field("driftFrictionRecoverySpeed", &S::driftFrictionRecoverySpeed);
    t.field("driftMaxAngularVelocity", &S::driftMaxAngularVelocity);
    t.field("driftCounterSteerRecoveryBoost", &S::driftCounterSteerRecoveryBoost);
    t.field("driftMomentumMaintenanceForce", &S::driftMomentumMaintenanceForce);
}
