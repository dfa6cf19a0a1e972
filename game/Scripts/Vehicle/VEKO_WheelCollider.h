#pragma once
// The car's wheel module; drives the physics wheel on the same object.
// So far: the physics-wheel link, the filtered readings, the per-step
// accumulators the axle and the aids fill, and the preset hooks. Applying
// the accumulated torques, ground detection and friction come with the
// wheel's own feature.

#include "Base/VEKO_Component.h"

#include "platform/core/Object.h"
#include "platform/physics/WheelCollider.h"

#include <cmath>

class VEKO_Axle;

class VEKO_WheelCollider : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_WheelCollider)
public:
    // The physics wheel on the same object, looked up once.
    platform::WheelCollider* WheelCollider();
    // True when the physics wheel exists and is enabled.
    bool PhysicsWheelEnabled();

    // Filtered readings; every read advances its filter once.
    float WheelRPM();
    float ForwardSlip();
    float SidewaysSlip();
    float TotalSlip() { return std::abs(ForwardSlip()) + std::abs(SidewaysSlip()); }

    // Per-step requests; nothing while the physics wheel is disabled.
    void AddMotorTorque(float torque);           // N·m
    void AddBrakeTorque(float torque);           // N·m
    void AddHandbrakeTorque(float torque);       // N·m
    void AddNegativeFeedback(float intensity);   // 0..1
    void CutTractionESP(float amount) { if (PhysicsWheelEnabled()) cutTractionESP = amount; }
    void CutTractionTCS(float amount) { if (PhysicsWheelEnabled()) cutTractionTCS = amount; }
    void CutBrakeABS(float amount) { if (PhysicsWheelEnabled()) cutBrakeABS = amount; }
    // Friction curve values of a behaviour preset; stiffness 0 until the
    // wheel's next step sets it.
    void SetFrictionCurvesForward(float extremumSlip, float extremumValue, float asymptoteSlip, float asymptoteValue);
    void SetFrictionCurvesSideways(float extremumSlip, float extremumValue, float asymptoteSlip, float asymptoteValue);

    // Reset on enabling or disabling.
    void Reload();

    platform::Ref<platform::WheelCollider> _wheelCollider;
    platform::Ref<VEKO_Axle> connectedAxle;     // set every step by the owning axle
    bool isGrounded = false;
    int groundIndex = 0;                        // into the ground-materials friction list
    float motorTorque = 0.0f;                   // N·m accumulated this step
    float brakeTorque = 0.0f;                   // N·m accumulated this step
    float steerInput = 0.0f;
    float handbrakeInput = 0.0f;                // 0..1 per call, accumulated this step
    float negativeFeedbackIntensity = 0.0f;     // 0..1 this step
    platform::Ref<platform::Object> wheelModel; // visual wheel
    float wheelRPM2Speed = 0.0f;                // surface speed, km/h, signed
    float _filteredRpm = 0.0f;
    float width = 0.25f;                        // tyre width, m
    float grip = 1.0f;
    float _filteredForwardSlip = 0.0f;
    float _filteredSidewaysSlip = 0.0f;
    float cutTractionESP = 0.0f;                // 0..1 this step
    float cutTractionTCS = 0.0f;
    float cutBrakeABS = 0.0f;
    bool deflated = false;
    bool driftMode = false;
    float wheelbase = 2.55f;                    // m, Ackermann steering
    float trackWidth = 1.5f;                    // m, Ackermann steering
};
