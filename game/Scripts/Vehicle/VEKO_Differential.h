#pragma once
// Multiplies the gearbox share by the final drive and splits it between
// the left and right wheel of one axle.

#include "Base/VEKO_Component.h"
#include "Event/VEKO_Output.h"
#include "Interface/IVEKO_OutputReceiver.h"

class VEKO_Axle;

class VEKO_Differential : public VEKO_Component, public IVEKO_OutputReceiver {
    PLATFORM_COMPONENT(VEKO_Differential)
public:
    enum class DifferentialType { Open, Limited, FullLocked, Direct };

    // Stores the gearbox share for the next step.
    void ReceiveOutput(VEKO_Output& output) override;
    // Forces both wheel torques at once and freezes the slip ratios until
    // DisableOverride (remote cars). The own step still distributes the
    // received torque with the frozen ratios.
    void OverrideDifferential(float targetOutputLeft, float targetOutputRight);
    void DisableOverride() { overrideDifferential = false; }
    // Reset on enabling or disabling.
    void Reload();

    bool overrideDifferential = false;
    DifferentialType differentialType = DifferentialType::Limited;
    float limitedSlipRatio = 80.0f;      // % of the open slip ratio removed
    float finalDriveRatio = 3.73f;
    float receivedTorqueAsNM = 0.0f;     // N·m
    float producedTorqueAsNM = 0.0f;     // left + right, N·m
    float leftWheelRPM = 0.0f;           // |RPM|
    float rightWheelRPM = 0.0f;          // |RPM|
    float wheelSlipRatio = 0.0f;         // 0..1
    float leftWheelSlipRatio = 0.0f;     // signed share moved away from the left wheel
    float rightWheelSlipRatio = 0.0f;
    float outputLeft = 0.0f;             // N·m
    float outputRight = 0.0f;            // N·m
    platform::Ref<VEKO_Axle> connectedAxle; // set in the car template

protected:
    void onPhysicsStep() override;

private:
    void UpdateSlip(const VEKO_Axle& axle);
    void Distribute(VEKO_Axle& axle);
};
