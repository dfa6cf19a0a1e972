#pragma once
// The car. Every physics step it takes the player's inputs from the input
// module, averages what the axles apply into the vehicle inputs, and
// mirrors the drivetrain's state into the public fields below, which the
// rest of the game reads instead of reaching into the modules.
//
// Runs before the drivetrain modules (priority -10), so the mirror shows
// what they produced in the previous step. Needs a rigid body on its object.

#include "Base/VEKO_MainComponent.h"
#include "Data Assets/BehaviorType.h"

#include "platform/time/Routine.h"

class VEKO_TrailerController;

class VEKO_CarController : public VEKO_MainComponent {
    PLATFORM_COMPONENT(VEKO_CarController)
public:
    int executionPriority() const override { return -10; }

    // ---- state readers ---------------------------------------------------
    float absoluteSpeed() const;        // |speed|, km/h
    float physicalSpeed() const { return speed; }
    bool IsGrounded();
    VEKO_TrailerController* ConnectedTrailer();
    bool IsControllableByPlayer() const { return canControl && !externalControl; }

    // ---- commands --------------------------------------------------------
    void SetCanControl(bool state) { canControl = state; }
    void StartEngine();                 // at once, no start delay
    void KillEngine();
    void SetEngine(bool state);
    void OnWheelDeflated();
    void OnWheelInflated();

    // ---- drivetrain averages --------------------------------------------
    // Mean final drive of the active differentials; 0 without one.
    float GetFinalDriveRatio();
    float GetAverageWheelRadius(const AxleList& axles) const; // m
    float GetAverageWheelRPM(const AxleList& axles) const;    // RPM
    float GetAverageWheelSlip(const AxleList& axles) const;
    float GetAverageWheelRadius(const VEKO_Axle* axle) const; // m
    // Road speed from the wheels blended toward the body speed while the
    // powered wheels barely slip (complete from |slip| 0.1 to 0.15).
    static float BlendWheelSpeed(float wheelSpeed, float bodySpeed, float averageSlip);

    // ---- behaviour presets ---------------------------------------------
    BehaviorType* GetVehicleBehaviorType();
    void CheckBehavior();
    platform::Routine CheckBehaviorDelayed();

    // ---- public state ----------------------------------------------------
    bool canControl = true;             // the player's inputs drive the car
    bool externalControl = false;       // an AI or other source drives the car
    bool ineffectiveBehavior = false;   // never take behaviour presets
    bool useCustomBehavior = false;     // use customBehaviorIndex instead of the selection
    int customBehaviorIndex = -1;       // into the settings' preset list

    float engineRPM = 0.0f;             // RPM
    float minEngineRPM = 800.0f;        // RPM
    float maxEngineRPM = 8000.0f;       // RPM
    int currentGear = 0;
    float currentGearRatio = 1.0f;
    float lastGearRatio = 1.0f;         // ratio of the highest gear
    float differentialRatio = 1.0f;     // mean final drive
    float speed = 0.0f;                 // signed, along the car's forward axis, km/h
    float wheelRPM2Speed = 0.0f;        // road speed from the powered wheels, km/h
    float maximumSpeed = 0.0f;          // top speed in the highest gear, km/h
    float tractionWheelRPM2EngineRPM = 0.0f; // engine speed implied by the wheels, RPM
    float targetWheelSpeedForCurrentGear = 0.0f; // road speed at the current RPM and gear, km/h
    float producedEngineTorque = 0.0f;  // N·m
    float producedGearboxTorque = 0.0f; // N·m
    float producedDifferentialTorque = 0.0f; // mean over the active differentials, N·m
    int direction = 1;                  // +1 forward, -1 in reverse gear
    bool engineStarting = false;
    bool engineRunning = false;
    bool shiftingNow = false;
    bool NGearNow = false;
    bool reversingNow = false;
    float steerAngle = 0.0f;            // front axle, degrees

    // What the modules actually apply.
    float fuelInput_V = 0.0f;           // 0..1
    float throttleInput_V = 0.0f;       // 0..1
    float brakeInput_V = 0.0f;          // 0..1
    float steerInput_V = 0.0f;          // -1..1
    float handbrakeInput_V = 0.0f;      // 0..1
    float clutchInput_V = 0.0f;         // 0..1
    float gearInput_V = 1.0f;           // gearbox engagement, 0..1
    float nosInput_V = 0.0f;            // 1 while nitrous is in use

    // The player's inputs, from the input module.
    float throttleInput_P = 0.0f;       // 0..1
    float brakeInput_P = 0.0f;          // 0..1
    float steerInput_P = 0.0f;          // -1..1
    float handbrakeInput_P = 0.0f;      // 0..1
    float clutchInput_P = 0.0f;         // 0..1
    float nosInput_P = 0.0f;            // 0..1

    bool lowBeamLights = false;
    bool highBeamLights = false;
    bool indicatorsLeftLights = false;
    bool indicatorsRightLights = false;
    bool indicatorsAllLights = false;

protected:
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onPhysicsStep() override;
    void onContactEnter(const platform::Collision& collision) override;
    void onContactStay(const platform::Collision& collision) override;
    void onContactExit(const platform::Collision& collision) override;

private:
    void UpdatePlayerInputs();
    void UpdateVehicleInputs();
    void UpdateDrivetrainMirror();
};
