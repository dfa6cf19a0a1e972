#pragma once
// Decides how much of the engine torque passes on to the gearbox.

#include "Base/VEKO_Component.h"
#include "Event/VEKO_Event_Output.h"
#include "Event/VEKO_Output.h"
#include "Interface/IVEKO_OutputReceiver.h"

#include <memory>

class VEKO_Clutch : public VEKO_Component, public IVEKO_OutputReceiver {
    PLATFORM_COMPONENT(VEKO_Clutch)
public:
    // Stores the engine's torque for the next step.
    void ReceiveOutput(VEKO_Output& output) override;
    // Holds the clutch value until DisableOverride (remote cars).
    void OverrideInput(float targetClutchInput);
    void DisableOverride() { overrideClutch = false; }
    // Reset on enabling or disabling.
    void Reload();

    bool overrideClutch = false;
    float clutchInput = 1.0f;                 // 0..1; 1 = pressed, no torque passes
    float clutchInputRaw = 1.0f;              // smoothed value before snapping, 0..1
    float clutchInertia = 0.5f;               // 0..1, higher = slower clutch
    bool automaticClutch = true;
    bool forceToPressClutch = false;
    bool pressClutchWhileShiftingGears = true;
    bool pressClutchWhileHandbraking = true;
    float engageRPM = 1600.0f;                // RPM below which the clutch slips under throttle
    float receivedTorqueAsNM = 0.0f;          // N·m
    float producedTorqueAsNM = 0.0f;          // N·m
    VEKO_Event_Output outputEvent;
    std::unique_ptr<VEKO_Output> output = std::make_unique<VEKO_Output>();

protected:
    void onPhysicsStep() override;

private:
    void UpdateClutchValue(float dt);
};
