#pragma once
// The car's input module: the six processed input values the car takes
// every physics step. Only what the car framework needs so far; the
// record handling and shaping come with the module's own feature.

#include "Base/VEKO_Component.h"

#include "platform/math/Curve.h"

class VEKO_Input : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Input)
public:
    // Clears the processed values (the reset on enabling or disabling).
    void ResetInputs();

    bool overridePlayerInputs = false;   // a record was supplied from outside
    bool overrideExternalInputs = false; // skip shaping after the dead zones
    float throttleInput = 0.0f;          // 0..1
    float steerInput = 0.0f;             // -1..1
    float brakeInput = 0.0f;             // 0..1
    float handbrakeInput = 0.0f;         // 0..1
    float clutchInput = 0.0f;            // 0..1
    float nosInput = 0.0f;               // 0..1
    // Steering factor by absolute speed, km/h.
    platform::Curve steeringCurve{{0.0f, 1.0f}, {100.0f, 0.2f}, {200.0f, 0.15f}};
    bool steeringLimiter = true;
    bool counterSteering = true;
    float counterSteerFactor = 0.5f;
    bool autoReverse = true;
    bool inverseThrottleBrakeOnReverse = true;
    bool cutThrottleWhenShifting = true;
    bool applyBrakeOnDisable = false;    // uncontrollable car: brake held
    bool applyHandBrakeOnDisable = true; // uncontrollable car: handbrake held
    float steeringDeadzone = 0.05f;
    float throttleDeadzone = 0.05f;
    float brakeDeadzone = 0.05f;
    float handbrakeDeadzone = 0.05f;
    float nosDeadzone = 0.05f;
    float clutchDeadzone = 0.05f;
};
