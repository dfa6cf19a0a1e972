#pragma once
// The car's input module: turns a driver input record into the six values
// the car takes every physics step. While the player may drive the car it
// reads the input manager's shared record; the AI driver, the replay and
// the online sync hand it records of their own through OverrideInputs and
// give the car back with DisableOverrideInputs.
//
// Every frame: dead zones, then (unless overrideExternalInputs) automatic
// reverse, throttle cut while shifting, throttle/brake swap in reverse,
// counter-steering, the slip-based steering limiter and the speed curve.
// It also handles the input manager's discrete driving events for its car.
//
// The module only ever replaces its record, it never writes into one.

#include "Base/VEKO_Component.h"
#include "Inputs/VEKO_Inputs.h"
#include "Vehicle/VEKO_Gearbox.h"

#include "platform/base/Ref.h"
#include "platform/math/Curve.h"

#include <string>

class VEKO_InputManager;

class VEKO_Input : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Input)
public:
    // The input singleton, created when the scene has none.
    VEKO_InputManager* VEKOInputManager();

    // Reads and writes overridePlayerInputs; clearing it releases the car
    // like DisableOverrideInputs.
    bool overrideInternalInputs() const { return overridePlayerInputs; }
    void overrideInternalInputs(bool state);

    // Takes the caller's record; later changes by its owner are seen. The
    // player's record is no longer read until DisableOverrideInputs.
    void OverrideInputs(VEKO_InputsPtr overridedInputs);
    // Hands the car back: the caller's record is dropped and, from the next
    // frame, the player's record is read again while the car is controllable.
    void DisableOverrideInputs();
    // A fresh empty record and zero processed values (the reset on enabling
    // or disabling, and after a behaviour preset is applied).
    void ResetInputs();

    // ---- steps of the frame update ------------------------------------------
    // Takes the input manager's record while the player may drive the car.
    void PlayerInputs();
    // 0 inside the zone, else rescaled so the zone's edge maps to 0 and 1 to 1.
    static float ApplyDeadzone(float input, float deadzone);
    // The shaping after the dead zones.
    void VehicleControlledInputs();

    platform::Ref<VEKO_InputManager> _VEKOInputManager;
    bool overridePlayerInputs = false;   // the record came from OverrideInputs
    bool overrideExternalInputs = false; // skip all shaping after the dead zones
    VEKO_InputsPtr inputs = std::make_shared<VEKO_Inputs>(); // the record read every frame

    // Processed values the car reads.
    float throttleInput = 0.0f;          // 0..1
    float steerInput = 0.0f;             // -1..1
    float brakeInput = 0.0f;             // 0..1
    float handbrakeInput = 0.0f;         // 0..1
    float clutchInput = 0.0f;            // 0..1
    float nosInput = 0.0f;               // 0..1

    // Steering factor by absolute speed, km/h.
    platform::Curve steeringCurve{{0.0f, 1.0f}, {100.0f, 0.2f}, {200.0f, 0.15f}};
    bool steeringLimiter = true;         // limit steering against the steered wheels' slip from 15 km/h
    bool counterSteering = true;         // counter-steer from the front wheels' slip
    float counterSteerFactor = 0.5f;     // counter-steer gain
    bool autoReverse = true;             // automatic gearbox: brake at a standstill engages reverse
    bool inverseThrottleBrakeOnReverse = true;
    bool cutThrottleWhenShifting = true;
    bool applyBrakeOnDisable = false;    // uncontrollable car: brake held
    bool applyHandBrakeOnDisable = true; // uncontrollable car: handbrake held
    float steeringDeadzone = 0.05f;      // dead zones, in input units
    float throttleDeadzone = 0.05f;
    float brakeDeadzone = 0.05f;
    float handbrakeDeadzone = 0.05f;
    float nosDeadzone = 0.05f;
    float clutchDeadzone = 0.05f;
    bool oldCanControl = false;          // the car's flags seen in the previous frame
    bool oldExternalControl = false;

protected:
    void OnEnabled() override;
    void OnDisabled() override;
    void onFrame() override;

private:
    void SubscribeDrivingEvents();
    void UnsubscribeDrivingEvents();
    // Shows a driving-event message when the settings ask for it.
    void Inform(const std::string& message);

    // ---- driving-event handlers -----------------------------------------------
    void VEKO_InputManager_OnStartEngine();
    void VEKO_InputManager_OnStopEngine();
    void VEKO_InputManager_OnSteeringHelper();
    void VEKO_InputManager_OnTractionHelper();
    void VEKO_InputManager_OnAngularDragHelper();
    void VEKO_InputManager_OnABS();
    void VEKO_InputManager_OnESP();
    void VEKO_InputManager_OnTCS();
    void VEKO_InputManager_OnGearShiftedUp();
    void VEKO_InputManager_OnGearShiftedDown();
    void VEKO_InputManager_OnGearShiftedTo(int gear);
    void VEKO_InputManager_OnGearShiftedToN();
    void VEKO_InputManager_OnGearToggle(VEKO_Gearbox::TransmissionType transmissionType);
    void VEKO_InputManager_OnAutomaticGear(VEKO_Gearbox::SemiAutomaticDNRPGear semiAutomaticDNRPGear);
    void VEKO_InputManager_OnPressedLowBeamLights();
    void VEKO_InputManager_OnPressedHighBeamLights();
    void VEKO_InputManager_OnPressedLeftIndicatorLights();
    void VEKO_InputManager_OnPressedRightIndicatorLights();
    void VEKO_InputManager_OnPressedIndicatorLights();
    void VEKO_InputManager_OnTrailerDetach();
    void VEKO_InputManager_OnRecord();
    void VEKO_InputManager_OnReplay();
};
