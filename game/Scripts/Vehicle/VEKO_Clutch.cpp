/*
 * Each physics step this scales the torque last received by how far the clutch is released and
 * passes the result on through outputEvent. ReceiveOutput only stores the torque; onPhysicsStep
 * moves the clutch value first, unless an override holds it, and multiplies afterwards. In
 * automatic mode the value follows the speed, throttle, engine RPM, handbrake and shifting state
 * read from the car controller.
 */
#include "Vehicle/VEKO_Clutch.h"

#include "Vehicle/VEKO_CarController.h"

#include "platform/core/TypeRegistry.h"
#include "platform/math/Math.h"
#include "platform/time/Time.h"

#include <cmath>

namespace {
constexpr float kOpenBelowSpeed = 10.0f;   // km/h: below it the clutch opens without throttle
constexpr float kSnapHigh = 0.98f;         // raw values above snap to fully pressed
constexpr float kSnapLow = 0.02f;          // raw values below snap to fully engaged
} // namespace

void VEKO_Clutch::ReceiveOutput(VEKO_Output& output) { receivedTorqueAsNM = output.NM; }

void VEKO_Clutch::OverrideInput(float targetClutchInput) {
    // The raw value is set too, so the ramp carries on from the held value once the override ends.
    clutchInput = clutchInputRaw = targetClutchInput;
    overrideClutch = true;
}

void VEKO_Clutch::onPhysicsStep() {
    if (!overrideClutch) UpdateClutchValue(platform::Time::fixedDeltaTime());

    producedTorqueAsNM = receivedTorqueAsNM * (1.0f - clutchInput);
    if (!output) output = std::make_unique<VEKO_Output>();
    output->NM = producedTorqueAsNM;
    outputEvent.Invoke(*output);
}

void VEKO_Clutch::UpdateClutchValue(float dt) {
    using platform::math::clamp01;
    if (automaticClutch) {
        const VEKO_CarController* car = CarController();
        const float throttle = car ? car->throttleInput_P : 0.0f;
        const float rpm = car ? car->engineRPM : 0.0f;
        const float handbrake = car ? car->handbrakeInput_V : 0.0f;
        const float speed = car ? car->speed : 0.0f;
        const bool shifting = car && car->shiftingNow;

        // Below 10 km/h, throttle 0.03 gives 1 - 0.3 = 0.7, and 0.1 or more gives 0.
        float target = std::fabs(speed) < kOpenBelowSpeed ? 1.0f - clamp01(10.0f * throttle) : 0.0f;
        target = clamp01(target);
        // Slip while the engine is below its engage speed under throttle.
        if (throttle > 0.1f && rpm < engageRPM) target = clamp01(target + 0.25f * clamp01((engageRPM - rpm) / 100.0f));
        if ((pressClutchWhileHandbraking && handbrake >= 0.75f) || (pressClutchWhileShiftingGears && shifting))
            target = 1.0f;

        // Moves at most 2 * (1 - inertia) per second: at inertia 0.5 a full press takes one
        // second, at 1 the value stands still.
        const float raw = platform::math::moveTowards(clutchInputRaw, target, 2.0f * (1.0f - clamp01(clutchInertia)) * dt);
        // Only clutchInput snaps. If the snapped value fed the ramp, a step under 0.02 from 0
        // would be lost each time.
        clutchInput = raw > kSnapHigh ? 1.0f : (raw < kSnapLow ? 0.0f : raw);
        clutchInputRaw = raw;
    }
    // A forced press skips the ramp and leaves the raw value alone.
    clutchInput = forceToPressClutch ? 1.0f : clamp01(clutchInput);
}

void VEKO_Clutch::Reload() {
    clutchInput = clutchInputRaw = 1.0f;
    receivedTorqueAsNM = producedTorqueAsNM = 0.0f;
}

PLATFORM_REGISTER_COMPONENT(VEKO_Clutch, VEKO_Component) {
    t.field("overrideClutch", &VEKO_Clutch::overrideClutch);
    t.field("clutchInput", &VEKO_Clutch::clutchInput);
    t.field("clutchInputRaw", &VEKO_Clutch::clutchInputRaw);
    t.field("clutchInertia", &VEKO_Clutch::clutchInertia);
    t.field("automaticClutch", &VEKO_Clutch::automaticClutch);
    t.field("forceToPressClutch", &VEKO_Clutch::forceToPressClutch);
    t.field("pressClutchWhileShiftingGears", &VEKO_Clutch::pressClutchWhileShiftingGears);
    t.field("pressClutchWhileHandbraking", &VEKO_Clutch::pressClutchWhileHandbraking);
    t.field("engageRPM", &VEKO_Clutch::engageRPM);
    t.field("receivedTorqueAsNM", &VEKO_Clutch::receivedTorqueAsNM);
    t.field("producedTorqueAsNM", &VEKO_Clutch::producedTorqueAsNM);
    t.field("outputEvent", &VEKO_Clutch::outputEvent);
}
