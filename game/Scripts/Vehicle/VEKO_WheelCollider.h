#pragma once
// The car's wheel module. It sits on the same object as the physics wheel
// and drives it: the axle and the driving aids hand it torques, cuts and a
// steering angle during a physics step; the wheel's own step applies them
// once (traction cuts, overtorque guard, engine-braking feedback, brake
// floor), finds the surface under the tyre (physics material, else terrain
// texture layer) and sets the tyre stiffness from the ground-materials table.
//
// Per-step requests (motorTorque, brakeTorque, handbrakeInput, the three
// cuts, negativeFeedbackIntensity) accumulate until the wheel's step consumes
// and clears them; requests made after that step count for the next one.
//
// The filtered readings (WheelRPM, ForwardSlip, SidewaysSlip, TotalSlip) move
// their filter on every read, so every reader advances them.

#include "Base/VEKO_Component.h"

#include "platform/core/Object.h"
#include "platform/math/Math.h"
#include "platform/physics/WheelCollider.h"

#include <cmath>
#include <string>

class VEKO_Axle;
class VEKO_GroundMaterials;
class VEKO_SkidmarksManager;

class VEKO_WheelCollider : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_WheelCollider)
public:
    // ---- readings ----------------------------------------------------------
    // The physics wheel on the same object, looked up once.
    platform::WheelCollider* WheelCollider();
    // True when the physics wheel exists and is enabled.
    bool PhysicsWheelEnabled();

    // Filtered physics RPM (follows only while grounded); 0 without a physics wheel.
    float WheelRPM();
    // Filtered tyre slips (toward 0 while airborne); 0 without a physics wheel.
    float ForwardSlip();
    float SidewaysSlip();
    // |ForwardSlip| + |SidewaysSlip| (advances both filters).
    float TotalSlip() { return std::abs(ForwardSlip()) + std::abs(SidewaysSlip()); }
    float totalSlip() { return TotalSlip(); }
    float wheelSlipAmountForward() { return ForwardSlip(); }
    float wheelSlipAmountSideways() { return SidewaysSlip(); }

    // ---- per-step requests; nothing while the physics wheel is disabled ------
    // A torque that is not a finite number is dropped with a log line.
    void AddMotorTorque(float torque);           // N·m
    void AddBrakeTorque(float torque);           // N·m
    void AddHandbrakeTorque(float torque);       // N·m; 1000 N·m or more counts as a full handbrake
    void AddNegativeFeedback(float intensity);   // 0..1, summed and clamped
    void CutTractionESP(float amount) { if (PhysicsWheelEnabled()) cutTractionESP = amount; }
    void CutTractionTCS(float amount) { if (PhysicsWheelEnabled()) cutTractionTCS = amount; }
    void CutBrakeABS(float amount) { if (PhysicsWheelEnabled()) cutBrakeABS = amount; }
    // Steering angle of the axle (degrees, + right), turned into this wheel's
    // Ackermann angle from wheelbase and trackWidth.
    void ApplySteering(float angle);
    // Friction curve values of a behaviour preset. The stiffness is the
    // surface's and is set again by the next step.
    void SetFrictionCurvesForward(float extremumSlip, float extremumValue, float asymptoteSlip, float asymptoteValue);
    void SetFrictionCurvesSideways(float extremumSlip, float extremumValue, float asymptoteSlip, float asymptoteValue);

    // True when the drive torque must not reach the road: no car, engine not
    // running, above the car's top speed, or the wheel more than 2 % faster
    // than the current gear allows.
    bool OverTorque();

    // ---- tyre state ----------------------------------------------------------
    // Flat tyre: smaller radius, less grip, a jolt to the body. Once only.
    void Deflate();
    // Back to the radius before the first deflation.
    void Inflate();
    // The wheel comes off: the model is hidden, a loose copy with a body and
    // a convex collider falls away, and the physics wheel stops.
    void DetachWheel();
    // A detached wheel is put back (and inflated).
    void OnRepair();

    // Reset on enabling or disabling.
    void Reload();

    // ---- fields --------------------------------------------------------------
    platform::Ref<platform::WheelCollider> _wheelCollider;
    platform::Ref<VEKO_Axle> connectedAxle;     // set every step by the owning axle
    platform::WheelHit wheelHit;                // last ground hit; zero while airborne
    bool alignWheels = true;                    // move the visual model every frame
    bool isGrounded = false;
    bool isSkidding = false;                    // total slip at or above the surface's slip limit
    int groundIndex = 0;                        // into the ground-materials friction list
    float motorTorque = 0.0f;                   // N·m accumulated this step
    float brakeTorque = 0.0f;                   // N·m accumulated this step
    float steerInput = 0.0f;                    // cleared on reset only
    float handbrakeInput = 0.0f;                // handbrake share accumulated this step, 0..1 per call
    float negativeFeedbackIntensity = 0.0f;     // engine-braking feedback 0..1 for this step
    platform::Ref<platform::Object> wheelModel; // visual wheel
    float wheelRPM2Speed = 0.0f;                // tyre surface speed, km/h, signed
    float _filteredRpm = 0.0f;                  // RPM
    float width = 0.25f;                        // tyre width, m
    float wheelRotation = 0.0f;                 // visual spin, degrees
    float camber = 0.0f;                        // degrees
    float caster = 0.0f;                        // degrees
    float offset = 0.0f;                        // visual track offset, m
    float grip = 1.0f;                          // tyre grip factor
    float totalWheelTemp = 20.0f;               // tyre temperature, °C (20..125)
    float _filteredForwardSlip = 0.0f;
    float _filteredSidewaysSlip = 0.0f;
    float bumpForce = 0.0f;                     // change of the suspension force this step, N
    float oldForce = 0.0f;                      // suspension force of the last step, N
    bool drawSkid = true;                       // leave skid marks
    int lastSkidmark = -1;                      // skid strip section, -1 = none
    float cutTractionESP = 0.0f;                // 0..1 this step
    float cutTractionTCS = 0.0f;                // 0..1 this step
    float cutBrakeABS = 0.0f;                   // 0..1 this step
    platform::Ref<platform::Component> skidAudioSource; // no audio source type yet: stays empty
    std::string skidClip;                       // sound name
    float skidVolume = 0.0f;                    // 0..1
    bool deflated = false;                      // flat tyre
    float deflatedRadiusMultiplier = 0.8f;      // radius factor of a flat tyre
    float deflatedStiffnessMultiplier = 0.25f;  // friction factor of a flat tyre
    float defRadius = -1.0f;                    // m, radius before deflation; -1 = not recorded
    bool driftMode = false;                     // drift friction multipliers on
    float driftForwardStiffnessMultiplier = 1.0f;
    float driftSidewaysStiffnessMultiplier = 1.0f;
    float wheelbase = 2.55f;                    // m, Ackermann steering
    float trackWidth = 1.5f;                    // m, Ackermann steering
    platform::Ref<VEKO_GroundMaterials> cachedGroundMaterials;  // filled at creation
    platform::Ref<VEKO_SkidmarksManager> cachedSkidmarksManager; // scene's skid-mark manager, when one exists

protected:
    void OnCreate() override;
    void OnStart() override;
    void onPhysicsStep() override;
    void onFrame() override;

private:
    // Puts the model under a new "Pivot_<model>" at its centre, which the
    // alignment then moves.
    void CreatePivot();
    // False (and a log line for a non-finite value) when the request must be dropped.
    bool AcceptTorque(float torque, const char* kind);
    void UpdateWheelSpeed();
    void ApplyMotorTorque(platform::WheelCollider& wheel);
    void ApplyBrakeTorque(platform::WheelCollider& wheel);
    void UpdateGroundMaterial(platform::WheelCollider& wheel);
    void UpdateTerrainGroundIndex(const platform::PhysicsMaterial* material);
    void UpdateFriction(platform::WheelCollider& wheel);
    void UpdateSkidmarks();
    void UpdateTyreTemperature(float dt);
    void UpdateSkidSound();
    void AlignWheel(float dt);
    bool OnRightSide() const { return transform().localPosition().x >= 0.0f; }

    platform::Random m_random; // side of the jolt of a deflating tyre
    // The model's steering turn, built again only when the angle changes.
    float m_steerTurnAngle = 0.0f; // degrees
    platform::Quat m_steerTurn = platform::Quat::identity();
};
