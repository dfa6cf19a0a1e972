#pragma once
// Holds the gear ratios and the gear state, multiplies torque by the
// current ratio and shifts (manual, automatic, or automatic with a D/N/R/P
// selector).

#include "Base/VEKO_Component.h"
#include "Event/VEKO_Event_Output.h"
#include "Event/VEKO_Output.h"
#include "Interface/IVEKO_OutputReceiver.h"

#include <memory>
#include <vector>

class VEKO_Gearbox : public VEKO_Component, public IVEKO_OutputReceiver {
    PLATFORM_COMPONENT(VEKO_Gearbox)
public:
    enum class GearState { Park, InReverseGear, Neutral, InForwardGear };
    enum class TransmissionType { Manual, Automatic, Automatic_DNRP };
    enum class SemiAutomaticDNRPGear { D, N, R, P };

    // Always present; shared with the online car sync.
    struct CurrentGearState {
        GearState gearState = GearState::InForwardGear;
    };

    // Stores the clutch's (or engine's) torque for the next step.
    void ReceiveOutput(VEKO_Output& output) override;

    // ---- shifting: each starts a timed shift of shiftingTime seconds ------
    // Ignored while a shift runs or while forceToNGear; with Automatic_DNRP
    // only with the selector on D. From reverse to gear 0.
    void ShiftUp();
    // As ShiftUp; from gear 0 to reverse.
    void ShiftDown();
    // To reverse (gear -1), only at or below 20 km/h and, with
    // Automatic_DNRP, with the selector on R.
    void ShiftReverse();
    // gear -1 is reverse.
    void ShiftToGear(int gear);
    // Toggles Neutral / InForwardGear at once.
    void ShiftToN();

    // Per gear: the car's maximumSpeed / ratio × last ratio (km/h); 0 for a
    // gear whose ratio is 0.
    const std::vector<float>& TargetSpeeds();
    // Per gear: maxEngineRPM / ratio; 0 without car or engine, or for a zero ratio.
    const std::vector<float>& GearRPMs();
    // Ratio presets for 1..8 gears; any other count gives that many zeros.
    void InitGears(int totalGears);

    // Holds gear, engagement and state until DisableOverride (remote and replayed cars).
    void OverrideGear(int gear, float targetGearInput, GearState state);
    void DisableOverride() { overrideGear = false; }

    // Reset on enabling or disabling.
    void Reload();

    bool overrideGear = false;
    std::vector<float> gearRatios{4.35f, 2.5f, 1.66f, 1.23f, 1.0f, 0.85f}; // forward ratios, first gear first
    std::vector<float> gearRPMs;              // RPM, filled on use
    int currentGear = 0;                      // index into gearRatios
    float gearInput = 0.0f;                   // 1 with a gear engaged, else 0
    bool forceToNGear = false;
    bool forceToRGear = false;
    CurrentGearState currentGearState;
    GearState defaultGearState = GearState::InForwardGear;
    std::vector<float> targetSpeeds;          // per gear, km/h, recomputed on use
    float shiftingTime = 0.2f;                // s
    bool shiftingNow = false;
    bool dontShiftTimer = true;               // keep the 1 s cool-down after a shift
    float lastTimeShifted = 0.0f;             // cool-down left, s
    bool automaticTransmission = true;
    TransmissionType transmissionType = TransmissionType::Automatic;
    SemiAutomaticDNRPGear automaticGearSelector = SemiAutomaticDNRPGear::D;
    float shiftThreshold = 0.8f;              // fraction of a gear's target speed to shift up
    float shiftUpRPM = 5500.0f;               // RPM
    float shiftDownRPM = 2750.0f;             // RPM
    float maximumReverseSpeed = 25.0f;        // km/h; the wheels get no drive past it in reverse
    float receivedTorqueAsNM = 0.0f;          // N·m
    float producedTorqueAsNM = 0.0f;          // N·m
    VEKO_Event_Output outputEvent;
    std::unique_ptr<VEKO_Output> output = std::make_unique<VEKO_Output>();

protected:
    void onFrame() override;
    void onPhysicsStep() override;

private:
    void StartShift(int gear);
    platform::Routine ShiftRoutine(int gear);
    void AutomaticLogic();
    // First gear whose target speed is above speed; 0 when speed reaches every one.
    int EligibleGear(float speed) const;
    float CurrentRatio() const;

    platform::RoutineId _shiftRoutine = 0;
};
