#include "Vehicle/VEKO_Input.h"

#include "platform/core/TypeRegistry.h"

void VEKO_Input::ResetInputs() {
    throttleInput = steerInput = brakeInput = handbrakeInput = clutchInput = nosInput = 0.0f;
}

PLATFORM_REGISTER_COMPONENT(VEKO_Input, VEKO_Component) {
    t.field("overridePlayerInputs", &VEKO_Input::overridePlayerInputs);
    t.field("overrideExternalInputs", &VEKO_Input::overrideExternalInputs);
    t.field("throttleInput", &VEKO_Input::throttleInput);
    t.field("steerInput", &VEKO_Input::steerInput);
    t.field("brakeInput", &VEKO_Input::brakeInput);
    t.field("handbrakeInput", &VEKO_Input::handbrakeInput);
    t.field("clutchInput", &VEKO_Input::clutchInput);
    t.field("nosInput", &VEKO_Input::nosInput);
    t.field("steeringCurve", &VEKO_Input::steeringCurve);
    t.field("steeringLimiter", &VEKO_Input::steeringLimiter);
    t.field("counterSteering", &VEKO_Input::counterSteering);
    t.field("counterSteerFactor", &VEKO_Input::counterSteerFactor);
    t.field("autoReverse", &VEKO_Input::autoReverse);
    t.field("inverseThrottleBrakeOnReverse", &VEKO_Input::inverseThrottleBrakeOnReverse);
    t.field("cutThrottleWhenShifting", &VEKO_Input::cutThrottleWhenShifting);
    t.field("applyBrakeOnDisable", &VEKO_Input::applyBrakeOnDisable);
    t.field("applyHandBrakeOnDisable", &VEKO_Input::applyHandBrakeOnDisable);
    t.field("steeringDeadzone", &VEKO_Input::steeringDeadzone);
    t.field("throttleDeadzone", &VEKO_Input::throttleDeadzone);
    t.field("brakeDeadzone", &VEKO_Input::brakeDeadzone);
    t.field("handbrakeDeadzone", &VEKO_Input::handbrakeDeadzone);
    t.field("nosDeadzone", &VEKO_Input::nosDeadzone);
    t.field("clutchDeadzone", &VEKO_Input::clutchDeadzone);
}
