#pragma once
// The car's engine: turns the applied throttle into engine speed and torque
// and hands the torque to the next drivetrain stage.

#include "Base/VEKO_Component.h"
#include "Event/VEKO_Event_Output.h"
#include "Event/VEKO_Output.h"

#include "platform/math/Math.h"

#include <memory>
#include <vector>

class VEKO_Differential;

class VEKO_Engine : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Engine)
public:
    // Starts the 1 s start delay when neither running nor starting.
    void StartEngine();
    // Stops at once.
    void StopEngine();
    // Torque factor for the next torque computation only.
    void SetTorqueMultiplier(float value) { multiplier = value; }
    void Multiply(float factor) { multiplier *= factor; }

    // Final drive of every active differential from maximumSpeed, the last
    // gear ratio, maxEngineRPM and the driven wheels' radius. Leaves the
    // ratios alone when any of these is zero or missing.
    void UpdateMaximumSpeed();
    // The inverse: maximumSpeed from the drivetrain; unchanged when a ratio
    // or the wheel radius is zero.
    void RetrieveMaximumSpeed();
    // Replaces NMCurve by (min, 0.7), (peak, 1.0), (max, 0.85) when
    // autoCreateNMCurve is set.
    void CheckAndCreateNMCurve();

    // Holds engineRPM at targetRPM until DisableOverride (remote and replayed cars).
    void OverrideRPM(float targetRPM);
    void DisableOverride() { overrideEngineRPM = false; }

    // Reset on enabling or disabling.
    void Reload();

    bool overrideEngineRPM = false;          // RPM forced from outside
    bool engineRunning = true;
    bool engineStarting = false;             // the start delay is running
    float engineRPM = 0.0f;                  // RPM
    float minEngineRPM = 750.0f;             // idle, RPM
    float maxEngineRPM = 7000.0f;            // RPM
    float engineAccelerationRate = 0.75f;    // rev-up rate factor
    bool enableDynamicAcceleration = false;  // scale the rev-up rate by load
    float baseEngineAccelerationRate = 0.75f;
    float engineCouplingToWheelsRate = 1.5f; // pull of the wheel speed on the RPM
    float engineDecelerationRate = 0.35f;    // rev-down rate factor
    float wantedEngineRPMRaw = 0.0f;         // RPM the engine smooths toward
    float engineVelocity = 0.0f;             // smoothing state, RPM/s
    // Torque fraction (0..1) by RPM.
    platform::Curve NMCurve{{750.0f, 0.6f}, {4000.0f, 1.0f}, {7000.0f, 0.85f}};
    bool autoCreateNMCurve = true;           // rebuild the curve at first start
    float maximumTorqueAsNM = 200.0f;        // peak torque, N·m
    float peakRPM = 4000.0f;                 // RPM of peak torque
    bool engineRevLimiter = true;
    bool cutFuel = false;                    // the limiter cuts fuel now
    float revLimiterCutFrequency = 15.0f;    // limiter cycles per second, 1/s
    float revLimiterTimer = 0.0f;            // s at the limiter
    bool turboCharged = false;
    float turboChargePsi = 0.0f;             // boost, psi
    float turboChargePsi_Old = 0.0f;         // psi
    float maxTurboChargePsi = 12.0f;         // psi
    float turboChargerCoEfficient = 1.25f;   // torque factor at full boost
    bool turboBlowOut = false;               // blow-off this step
    float multiplier = 1.0f;                 // torque factor for the current step
    float engineFriction = 0.2f;             // base internal friction
    float engineInertia = 0.2f;              // smoothing time factor
    float sensitiveEngineInertia = 1.0f;     // inertia after load and RPM scaling
    float engineLoad = 0.0f;                 // 0..1
    float producedTorqueAsNM = 0.0f;         // N·m this step
    float fuelInput = 0.0f;                  // throttle plus idle, 0..1
    float idleInput = 0.0f;                  // 0..1
    bool simulateEngineTemperature = false;
    float engineTemperature = 85.0f;         // °C
    float optimalTemperature = 85.0f;        // °C
    float ambientTemperature = 20.0f;        // °C
    bool enableVVT = false;
    platform::Vec2 vvtOptimalRange{3000.0f, 6000.0f}; // RPM band of the VVT bonus
    float vvtTorqueMultiplier = 1.1f;
    bool enableKnockDetection = false;
    float knockFactor = 0.0f;                // 0..1
    float maximumSpeed = 240.0f;             // target top speed, km/h
    float maximumSpeed_Old = 240.0f;         // km/h, change detection
    VEKO_Event_Output outputEvent;
    std::unique_ptr<VEKO_Output> output = std::make_unique<VEKO_Output>();
    float turboBlowOffMinPsi = 5.0f;         // psi
    float throttleLiftThreshold = 0.1f;      // 0..1
    float lastFuelInput = 0.0f;              // 0..1

protected:
    void OnCreate() override;
    void OnStart() override;
    void onFrame() override;
    void onPhysicsStep() override;

private:
    platform::Routine StartEngineRoutine();
    void UpdateInputs(float dt);
    void UpdateRPM(float dt);
    void CoupleToWheels(float& wantedRPM, float dt);
    void UpdateTurbo(float dt);
    void UpdateTemperature(float dt);
    void GenerateTorque();
    void ApplyNegativeFeedback();
    void Emit();
    // What the top speed and the final drive are derived from.
    struct DrivenGeometry {
        float lastGearRatio = 0.0f;                   // ratio of the highest gear
        float circumference = 0.0f;                   // mean of the driven axles, m
        std::vector<VEKO_Differential*> differentials; // active ones with an axle
    };
    // False without a car, a gearbox with ratios or an active differential.
    bool CollectDrivenGeometry(DrivenGeometry& out);
};
