#pragma once
// The car's driving aids. Only the switches and strengths that behaviour
// presets set so far; the aids themselves come with the module's feature.

#include "Base/VEKO_Component.h"

class VEKO_Stability : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Stability)
public:
    // Reset on enabling or disabling.
    void Reload() {}

    bool ABS = true;
    bool ESP = true;
    bool TCS = true;
    bool steeringHelper = true;
    bool tractionHelper = true;
    bool angularDragHelper = false;
    bool driftAngleLimiter = false;
    float maxDriftAngle = 35.0f;                   // degrees
    float driftAngleCorrectionFactor = 5.0f;
    float steerHelperStrength = 0.025f;
    float tractionHelperStrength = 0.05f;
    float angularDragHelperStrength = 0.075f;
    float driftForceSmoothing = 8.0f;              // 1/s
    float driftYawTorqueMultiplier = 0.7f;
    float driftForwardForceMultiplier = 2000.0f;   // N
    float driftSidewaysForceMultiplier = 1500.0f;  // N
    float driftMinSpeed = 20.0f;                   // km/h
    float driftFullForceSpeed = 80.0f;             // km/h
    float driftThrottleYawFactor = 0.3f;
    float driftRearSidewaysStiffnessMin = 0.45f;
    float driftRearForwardStiffnessMin = 0.8f;
    float driftFrontSidewaysStiffnessMin = 0.9f;
    float driftFrictionResponseSpeed = 8.0f;       // 1/s
    float driftFrictionRecoverySpeed = 4.0f;       // 1/s
    float driftMaxAngularVelocity = 120.0f;        // degrees/s, 0 = no cap
    float driftCounterSteerRecoveryBoost = 2.0f;
    float driftMomentumMaintenanceForce = 800.0f;  // N
};
