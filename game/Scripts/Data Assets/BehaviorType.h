#pragma once
// A behaviour preset: a named bundle of handling settings that a car copies
// into its modules (stability, input, axles, wheels, gearbox,
// differentials). Kept in the settings asset's preset list.

#include "Vehicle/VEKO_Differential.h"

#include "platform/math/Curve.h"

#include <string>

struct BehaviorType {
    std::string behaviorName = "New Behavior";

    bool ABS = true;
    bool ESP = true;
    bool TCS = true;
    bool steeringHelper = true;
    bool tractionHelper = true;
    bool angularDragHelper = false;
    bool driftMode = false;
    bool driftAngleLimiter = false;
    float driftAngleLimit = 30.0f;                 // degrees
    float driftAngleCorrectionFactor = 3.0f;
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
    float driftMaxAngularVelocity = 120.0f;        // degrees/s
    float driftCounterSteerRecoveryBoost = 2.0f;
    float driftMomentumMaintenanceForce = 800.0f;  // N
    float driftForceSmoothing = 8.0f;              // 1/s

    // Steering factor by absolute speed (km/h); handed to the input module
    // as the same object.
    platform::Curve steeringCurve{{0.0f, 40.0f}, {50.0f, 20.0f}, {100.0f, 11.0f}, {150.0f, 6.0f}, {200.0f, 5.0f}};
    float steeringSensitivity = 1.0f;              // not applied
    bool counterSteering = true;
    bool limitSteering = true;
    VEKO_Differential::DifferentialType differentialType = VEKO_Differential::DifferentialType::Open;
    float counterSteeringMinimum = 0.5f;
    float counterSteeringMaximum = 1.0f;
    float steeringSpeedMinimum = 0.5f;
    float steeringSpeedMaximum = 1.0f;
    float steeringHelperStrengthMinimum = 0.1f;
    float steeringHelperStrengthMaximum = 1.0f;
    float tractionHelperStrengthMinimum = 0.1f;
    float tractionHelperStrengthMaximum = 1.0f;
    float angularDrag = 0.1f;                      // rigid-body angular damping, 1/s
    float angularDragHelperMinimum = 0.1f;
    float angularDragHelperMaximum = 1.0f;
    float antiRollMinimum = 500.0f;                // lower bound of every axle's antirollForce
    float gearShiftingThreshold = 0.8f;
    float gearShiftingDelayMinimum = 0.15f;        // s
    float gearShiftingDelayMaximum = 0.5f;         // s

    // Friction curves, front (_F) and rear (_R) wheels.
    float forwardExtremumSlip_F = 0.4f;
    float forwardExtremumValue_F = 1.0f;
    float forwardAsymptoteSlip_F = 0.8f;
    float forwardAsymptoteValue_F = 0.5f;
    float forwardExtremumSlip_R = 0.4f;
    float forwardExtremumValue_R = 0.95f;
    float forwardAsymptoteSlip_R = 0.75f;
    float forwardAsymptoteValue_R = 0.5f;
    float sidewaysExtremumSlip_F = 0.4f;
    float sidewaysExtremumValue_F = 1.0f;
    float sidewaysAsymptoteSlip_F = 0.5f;
    float sidewaysAsymptoteValue_F = 0.75f;
    float sidewaysExtremumSlip_R = 0.4f;
    float sidewaysExtremumValue_R = 1.05f;
    float sidewaysAsymptoteSlip_R = 0.5f;
    float sidewaysAsymptoteValue_R = 0.8f;
};
