#pragma once
// The car's driving aids, run once per physics step: ABS (releases the
// brakes of locking wheels), ESP (brakes single wheels against a sideways
// slide), TCS (cuts the drive of spinning wheels), the steering, traction and
// angular-drag helpers, the drift-angle limiter and, while the selected
// preset is a drift preset, the drift model.
//
// Cuts reach the wheels through their per-step cut requests; helper forces
// and torques act on the car body. Slips are the wheels' filtered readings
// (every read moves the filter). Speeds are absolute and in km/h, angles in
// degrees unless a name says otherwise; k(r) below is clamp01(r × step),
// the share a smoothed value moves toward its target in one step.

#include "Base/VEKO_Component.h"

#include "platform/base/Ref.h"
#include "platform/math/Math.h"

#include <vector>

class VEKO_Axle;
class VEKO_Axles;
class VEKO_WheelCollider;

class VEKO_Stability : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Stability)
public:
    // Reset on enabling or disabling.
    void Reload();

    // ---- switches and strengths (presets and templates set these) ----------
    bool ABS = true;
    bool ESP = true;
    bool TCS = true;
    float engageABSThreshold = 0.35f;              // |forward slip| × brake
    float engageESPThreshold = 0.35f;              // summed sideways slip of an axle
    float engageTCSThreshold = 0.35f;              // |forward slip|
    float ABSIntensity = 1.0f;                     // 0..1
    float ESPIntensity = 1.0f;
    float TCSIntensity = 1.0f;
    bool ABSEngaged = false;                       // the aid acted this step
    bool ESPEngaged = false;
    bool TCSEngaged = false;
    bool steeringHelper = true;
    bool tractionHelper = true;
    bool angularDragHelper = false;
    bool driftAngleLimiter = false;
    float maxDriftAngle = 35.0f;                   // degrees
    float driftAngleCorrectionFactor = 5.0f;
    float steerHelperStrength = 0.025f;
    float tractionHelperStrength = 0.05f;
    float angularDragHelperStrength = 0.075f;
    float minSpeedHelperStrength = 0.2f;           // helper scale at standstill
    float maxSpeedHelperStrength = 1.0f;           // helper scale from fullHelperSpeed on
    float fullHelperSpeed = 80.0f;                 // km/h
    float minSteerAngleForAssist = 1.0f;           // degrees
    float steerAssistMinSpeed = 10.0f;             // km/h
    float steerAssistMaxSpeed = 60.0f;             // km/h
    float highSpeedThreshold = 60.0f;              // km/h
    float highSpeedSafetyRange = 80.0f;            // km/h
    float driftForceSmoothing = 8.0f;              // 1/s
    float espBrakeSmoothing = 10.0f;               // 1/s
    float steerHelperForceSmoothing = 15.0f;       // 1/s

    // ---- runtime state --------------------------------------------------------
    float groundedFactor = 0.0f;                   // 0..1, rises while grounded
    float currentStabilityFactor = 1.0f;           // 1 - averaged handbrake
    float previousGroundedScaling = 1.0f;          // smoothed share of grounded wheels
    int previousGroundedWheelCount = 4;
    float driftIntensity = 0.0f;                   // 0..1
    float smoothedDriftIntensity = 0.0f;

    // ---- drift model ------------------------------------------------------------
    float driftYawTorqueMultiplier = 0.7f;         // rad/s² per unit of yaw demand
    float driftForwardForceMultiplier = 2000.0f;   // N
    float driftSidewaysForceMultiplier = 1500.0f;  // N
    float driftMinSpeed = 20.0f;                   // km/h
    float driftFullForceSpeed = 80.0f;             // km/h
    float driftThrottleYawFactor = 0.3f;
    float driftRearSidewaysStiffnessMin = 0.45f;   // tyre stiffness factors at full drift
    float driftRearForwardStiffnessMin = 0.8f;
    float driftFrontSidewaysStiffnessMin = 0.9f;
    float driftFrictionResponseSpeed = 8.0f;       // 1/s
    float driftFrictionRecoverySpeed = 4.0f;       // 1/s
    float driftMaxAngularVelocity = 120.0f;        // degrees/s, 0 = no cap
    float driftCounterSteerRecoveryBoost = 2.0f;
    float driftMomentumMaintenanceForce = 800.0f;  // N

    platform::Vec3 smoothedDriftTorque;            // rad/s², body frame
    platform::Vec3 smoothedDriftForwardForce;      // N, world
    platform::Vec3 smoothedDriftSidewaysForce;     // N, world
    float smoothedESPFrontLeftBrake = 0.0f;        // N·m
    float smoothedESPFrontRightBrake = 0.0f;
    float smoothedESPRearLeftBrake = 0.0f;
    float smoothedESPRearRightBrake = 0.0f;
    // The steering helper's smoothed forces of one wheel; a car has a handful
    // of wheels, so a short list searched in order beats hashing.
    struct WheelHelperForces {
        const VEKO_WheelCollider* wheel = nullptr;
        platform::Vec3 lateral;     // N, world
        platform::Vec3 steer;       // N, world
    };
    std::vector<WheelHelperForces> smoothedWheelForces;
    float wheelForceFactor = 0.0f;                 // smoothed share of the weight on grounded wheels
    float smoothedTractionStiffness = 1.0f;        // handed to the front axle

    // The car's axles, taken at first start.
    platform::Ref<VEKO_Axles> AxleManager;
    platform::Ref<VEKO_Axle> frontAxle;
    platform::Ref<VEKO_Axle> rearAxle;
    std::vector<platform::Ref<VEKO_Axle>> poweredAxles;
    std::vector<platform::Ref<VEKO_Axle>> steeringAxles;
    std::vector<platform::Ref<VEKO_Axle>> brakedAxles;

protected:
    void OnStart() override;
    void onPhysicsStep() override;

private:
    void UpdateFactors(float dt);
    void ApplyESP(float dt);
    void ApplyTCS();
    void ApplyABS();
    void ApplySteeringHelper(float dt);
    void SteeringHelperWheel(VEKO_WheelCollider& wheel, const platform::Vec3& localVelocity, float totalForce,
                             float scaling, float dt);
    void ApplyTractionHelper(float dt);
    void ApplyAngularDragHelper(float dt);
    void ApplyDriftAngleLimiter(float dt);
    void ApplyDrift(float dt);
    void ResetDrift();
    WheelHelperForces& HelperForcesOf(const VEKO_WheelCollider& wheel);
    // Steering angle that counts as full lock: the front axle's maximum, or
    // the angle the current input asks for scaled up to a full input.
    float FullSteerAngle(float steerAngle) const;
};
