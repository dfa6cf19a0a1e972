/*
 * Passes torque from its input to the differentials and decides which gear it goes through.
 * ReceiveOutput stores the incoming torque; each physics step settles the gear state, multiplies
 * by ratio and engagement, and raises outputEvent with one differential's share. Shift requests
 * end in StartShift, whose routine waits and then writes currentGear and the gear state. While
 * shiftingNow is set, further requests are refused and, without an override, no torque passes.
 */
#include "Vehicle/VEKO_Gearbox.h"

#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Engine.h"

#include "platform/core/TypeRegistry.h"
#include "platform/math/Math.h"
#include "platform/time/Time.h"

namespace {
constexpr float kMaxReverseSpeed = 20.0f;   // km/h: above it reverse is refused
constexpr float kCooldownAfterShift = 1.0f; // s the automatic logic waits after a shift
constexpr float kCooldownEpsilon = 0.02f;   // s of cool-down that still blocks a shift

// gears must be 1..8, since it indexes the table unchecked; InitGears tests the range first and
// copies the result.
const std::vector<float>& presetRatios(int gears) {
    static const std::vector<float> kPresets[8] = {
        {1.0f},
        {2.0f, 1.0f},
        {2.0f, 1.5f, 1.0f},
        {2.86f, 1.62f, 1.0f, 0.72f},
        {4.23f, 2.52f, 1.66f, 1.22f, 1.0f},
        {4.35f, 2.5f, 1.66f, 1.23f, 1.0f, 0.85f},
        {4.5f, 2.5f, 1.66f, 1.23f, 1.0f, 0.9f, 0.8f},
        {4.6f, 2.5f, 1.86f, 1.43f, 1.23f, 1.05f, 0.9f, 0.72f},
    };
    return kPresets[gears - 1];
}
} // namespace

// The value is kept, not consumed: every physics step uses it until the next call replaces it.
void VEKO_Gearbox::ReceiveOutput(VEKO_Output& output) { receivedTorqueAsNM = output.NM; }

// ---- shift requests ---------------------------------------------------------

void VEKO_Gearbox::ShiftUp() {
    if (shiftingNow || forceToNGear) return;
    if (transmissionType == TransmissionType::Automatic_DNRP && automaticGearSelector != SemiAutomaticDNRPGear::D)
        return;
    // Reverse shares index 0 with the first gear, so the state, not the index, tells them apart.
    // In the last gear nothing happens.
    if (currentGearState.gearState == GearState::InReverseGear)
        StartShift(0);
    else if (currentGear < static_cast<int>(gearRatios.size()) - 1)
        StartShift(currentGear + 1);
}

void VEKO_Gearbox::ShiftDown() {
    if (shiftingNow || forceToNGear) return;
    if (transmissionType == TransmissionType::Automatic_DNRP && automaticGearSelector != SemiAutomaticDNRPGear::D)
        return;
    // In gear 0 with the Automatic_DNRP selector on D, ShiftReverse turns the request down,
    // because it wants R.
    if (currentGear >= 1)
        StartShift(currentGear - 1);
    else
        ShiftReverse();
}

void VEKO_Gearbox::ShiftReverse() {
    if (shiftingNow) return;
    if (transmissionType == TransmissionType::Automatic_DNRP && automaticGearSelector != SemiAutomaticDNRPGear::R)
        return;
    const VEKO_CarController* car = CarController();
    if (car && car->speed > kMaxReverseSpeed) return;
    StartShift(-1);
}

// Checks only for a running shift, not the selector, forceToNGear or the reverse speed limit;
// those are for the caller to weigh.
void VEKO_Gearbox::ShiftToGear(int gear) {
    if (shiftingNow) return;
    StartShift(gear);
}

void VEKO_Gearbox::ShiftToN() {
    if (shiftingNow) return;
    // Any state but Neutral, reverse and Park included, becomes Neutral; the next call always
    // leads to InForwardGear. currentGear stays as it is.
    GearState& state = currentGearState.gearState;
    state = state == GearState::Neutral ? GearState::InForwardGear : GearState::Neutral;
}

// The id is kept so that Reload can stop a shift halfway.
void VEKO_Gearbox::StartShift(int gear) { _shiftRoutine = startRoutine(ShiftRoutine(gear)); }

platform::Routine VEKO_Gearbox::ShiftRoutine(int gear) {
    shiftingNow = true;
    // During the wait onPhysicsStep holds the state at Neutral, so the routine has to set the
    // state afresh afterwards. currentGear still shows the old gear until then.
    co_await platform::WaitSeconds{shiftingTime};
    lastTimeShifted = kCooldownAfterShift;
    currentGearState.gearState = gear == -1 ? GearState::InReverseGear : GearState::InForwardGear;
    shiftingNow = false;
    // Reverse keeps gear 0's index.
    const int last = static_cast<int>(gearRatios.size()) - 1;
    // With six ratios, gear -1 gives index 0 and gear 9 gives 5; an empty ratio list gives 0.
    currentGear = last < 0 ? 0 : platform::math::clamp(gear, 0, last);
    _shiftRoutine = 0;
}

// ---- ratios -------------------------------------------------------------------

const std::vector<float>& VEKO_Gearbox::TargetSpeeds() {
    VEKO_CarController* car = CarController();
    const float maximum = car ? car->maximumSpeed : 0.0f;
    const float lastRatio = gearRatios.empty() ? 0.0f : gearRatios.back();
    // With a maximum of 240 km/h and a last ratio of 0.85, ratio 2.5 gives 240 / 2.5 × 0.85 = 81.6
    // km/h, and the last gear gives the full 240.
    targetSpeeds.assign(gearRatios.size(), 0.0f);
    for (size_t i = 0; i < gearRatios.size(); ++i)
        if (gearRatios[i] != 0.0f) targetSpeeds[i] = maximum / gearRatios[i] * lastRatio;
    return targetSpeeds;
}

const std::vector<float>& VEKO_Gearbox::GearRPMs() {
    // Refilled on each call, so a reference held by a caller changes with it. At 7000 RPM, ratio
    // 2.5 gives 2800.
    gearRPMs.assign(gearRatios.size(), 0.0f);
    VEKO_CarController* car = getComponentInParent<VEKO_CarController>(true);
    const VEKO_Engine* engine = car ? car->object().getComponentInChildren<VEKO_Engine>(true) : nullptr;
    if (!engine) return gearRPMs;
    for (size_t i = 0; i < gearRatios.size(); ++i)
        if (gearRatios[i] != 0.0f) gearRPMs[i] = engine->maxEngineRPM / gearRatios[i];
    return gearRPMs;
}

void VEKO_Gearbox::InitGears(int totalGears) {
    // currentGear is left alone. If it lies past the end of a shorter list, CurrentRatio returns 0
    // and no torque passes until a shift clamps it.
    if (totalGears >= 1 && totalGears <= 8)
        gearRatios = presetRatios(totalGears);
    else
        gearRatios.assign(static_cast<size_t>(totalGears > 0 ? totalGears : 0), 0.0f);
}

float VEKO_Gearbox::CurrentRatio() const {
    if (currentGear < 0 || currentGear >= static_cast<int>(gearRatios.size())) return 0.0f;
    return gearRatios[static_cast<size_t>(currentGear)];
}

// ---- override -------------------------------------------------------------------

void VEKO_Gearbox::OverrideGear(int gear, float targetGearInput, GearState state) {
    // The gear is stored unchecked; one outside the ratios yields no torque. The flag makes
    // onPhysicsStep skip its own state and engagement rules, yet torque is still computed from
    // these values.
    currentGear = gear;
    gearInput = targetGearInput;
    currentGearState.gearState = state;
    overrideGear = true;
}

// ---- per frame and per step --------------------------------------------------------

void VEKO_Gearbox::onFrame() {
    // ShiftRoutine starts this at 1 s; the clamp ends the countdown at exactly 0.
    if (lastTimeShifted > 0.0f) lastTimeShifted -= platform::Time::deltaTime();
    lastTimeShifted = platform::math::clamp(lastTimeShifted, 0.0f, 10.0f);
}

void VEKO_Gearbox::onPhysicsStep() {
    GearState& state = currentGearState.gearState;
    // Later rules win: the selector comes first, then forced neutral, forced reverse over it, and
    // a running shift over all, so torque is cut even in a forced reverse.
    if (!overrideGear) {
        if (transmissionType == TransmissionType::Automatic) {
            AutomaticLogic();
        } else if (transmissionType == TransmissionType::Automatic_DNRP) {
            switch (automaticGearSelector) {
            case SemiAutomaticDNRPGear::D: state = GearState::InForwardGear; break;
            case SemiAutomaticDNRPGear::N: state = GearState::Neutral; break;
            case SemiAutomaticDNRPGear::R: state = GearState::InReverseGear; break;
            case SemiAutomaticDNRPGear::P: state = GearState::Park; break;
            }
            AutomaticLogic();
        }
        if (forceToNGear) state = GearState::Neutral;
        if (forceToRGear) state = GearState::InReverseGear;
        if (shiftingNow) state = GearState::Neutral;
        gearInput = (state == GearState::Park || state == GearState::Neutral) ? 0.0f : 1.0f;
    }

    // 200 N·m in a gear of 4.35 gives 870, or -870 in reverse; two active differentials get 435
    // each.
    producedTorqueAsNM = receivedTorqueAsNM * CurrentRatio() * gearInput;
    if (state == GearState::InReverseGear) producedTorqueAsNM = -producedTorqueAsNM;
    // An equal share for every differential that drives an axle.
    VEKO_CarController* car = CarController();
    const int differentials = car ? car->ActiveDifferentials() : 0;
    if (!output) output = std::make_unique<VEKO_Output>();
    // Without a driving differential the event still goes out, carrying 0, so receivers do not
    // hold on to old torque.
    output->NM = differentials >= 1 ? producedTorqueAsNM / static_cast<float>(differentials) : 0.0f;
    outputEvent.Invoke(*output);
}

// Reads targetSpeeds as last computed, so TargetSpeeds has to run before it. With targets of 47,
// 82 and 123 km/h, a speed of 60 gives gear 1.
int VEKO_Gearbox::EligibleGear(float speed) const {
    for (size_t i = 0; i < targetSpeeds.size(); ++i)
        if (speed < targetSpeeds[i]) return static_cast<int>(i);
    return 0;
}

void VEKO_Gearbox::AutomaticLogic() {
    const VEKO_CarController* car = CarController();
    if (!car) return;
    const float rpm = car->engineRPM;
    const float speed = car->speed;
    const float wheelSpeed = car->wheelRPM2Speed;
    const std::vector<float>& targets = TargetSpeeds();
    const GearState state = currentGearState.gearState;

    const bool inRange = currentGear >= 0 && currentGear < static_cast<int>(targets.size());
    const float upSpeed = inRange ? targets[static_cast<size_t>(currentGear)] * shiftThreshold : 0.0f;
    // Both wheels and car must reach the speed, so wheels spinning at a standstill cause no
    // upshift. A target of 81.6 km/h with a threshold of 0.8 asks for about 65.
    const bool up = inRange && !shiftingNow && state != GearState::InReverseGear && rpm >= shiftUpRPM &&
                    wheelSpeed >= upSpeed && speed >= upSpeed;
    const int eligible = EligibleGear(speed);
    const bool down = currentGear >= 1 && state != GearState::InReverseGear && rpm <= shiftDownRPM &&
                      eligible != currentGear;

    // Without the timer the cool-down is cleared every step, so only a running shift holds back
    // the next one.
    if (!dontShiftTimer) lastTimeShifted = 0.0f;
    if (shiftingNow || lastTimeShifted > kCooldownEpsilon) return;
    // Goes straight to the eligible gear, skipping those between. Both conditions cannot hold
    // while shiftDownRPM is below shiftUpRPM.
    if (down) ShiftToGear(eligible);
    if (up) ShiftUp();
}

void VEKO_Gearbox::Reload() {
    // A routine left running would later overwrite the reset gear and state. Once stopped it
    // cannot clear shiftingNow itself, and a flag left set would block every later request.
    if (_shiftRoutine != 0) stopRoutine(_shiftRoutine);
    _shiftRoutine = 0;
    shiftingNow = false;
    lastTimeShifted = 0.0f;
    currentGearState.gearState = defaultGearState;
    currentGear = 0;
    gearInput = 0.0f;
    receivedTorqueAsNM = producedTorqueAsNM = 0.0f;
}

PLATFORM_REGISTER_ENUM(VEKO_Gearbox::GearState, "Park", "InReverseGear", "Neutral", "InForwardGear");
PLATFORM_REGISTER_ENUM(VEKO_Gearbox::TransmissionType, "Manual", "Automatic", "Automatic_DNRP");
PLATFORM_REGISTER_ENUM(VEKO_Gearbox::SemiAutomaticDNRPGear, "D", "N", "R", "P");

PLATFORM_REGISTER_STRUCT(VEKO_Gearbox::CurrentGearState) {
    t.field("gearState", &VEKO_Gearbox::CurrentGearState::gearState);
}

// The routine id and the output record are not registered.
PLATFORM_REGISTER_COMPONENT(VEKO_Gearbox, VEKO_Component) {
    t.field("overrideGear", &VEKO_Gearbox::overrideGear);
    t.field("gearRatios", &VEKO_Gearbox::gearRatios);
    t.field("gearRPMs", &VEKO_Gearbox::gearRPMs);
    t.field("currentGear", &VEKO_Gearbox::currentGear);
    t.field("gearInput", &VEKO_Gearbox::gearInput);
    t.field("forceToNGear", &VEKO_Gearbox::forceToNGear);
    t.field("forceToRGear", &VEKO_Gearbox::forceToRGear);
    t.field("currentGearState", &VEKO_Gearbox::currentGearState);
    t.field("defaultGearState", &VEKO_Gearbox::defaultGearState);
    t.field("targetSpeeds", &VEKO_Gearbox::targetSpeeds);
    t.field("shiftingTime", &VEKO_Gearbox::shiftingTime);
    t.field("shiftingNow", &VEKO_Gearbox::shiftingNow);
    t.field("dontShiftTimer", &VEKO_Gearbox::dontShiftTimer);
    t.field("lastTimeShifted", &VEKO_Gearbox::lastTimeShifted);
    t.field("automaticTransmission", &VEKO_Gearbox::automaticTransmission);
    t.field("transmissionType", &VEKO_Gearbox::transmissionType);
    t.field("automaticGearSelector", &VEKO_Gearbox::automaticGearSelector);
    t.field("shiftThreshold", &VEKO_Gearbox::shiftThreshold);
    t.field("shiftUpRPM", &VEKO_Gearbox::shiftUpRPM);
    t.field("shiftDownRPM", &VEKO_Gearbox::shiftDownRPM);
    t.field("maximumReverseSpeed", &VEKO_Gearbox::maximumReverseSpeed);
    t.field("receivedTorqueAsNM", &VEKO_Gearbox::receivedTorqueAsNM);
    t.field("producedTorqueAsNM", &VEKO_Gearbox::producedTorqueAsNM);
    t.field("outputEvent", &VEKO_Gearbox::outputEvent);
}
