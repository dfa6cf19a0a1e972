#include "Vehicle/VEKO_Recorder.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_ENUM(VEKO_Recorder::RecorderMode, "Neutral", "Play", "Record");

PLATFORM_REGISTER_STRUCT(VEKO_Recorder::VehicleInput) {
    using R = VEKO_Recorder::VehicleInput;
    t.field("throttleInput", &R::throttleInput);
    t.field("brakeInput", &R::brakeInput);
    t.field("steerInput", &R::steerInput);
    t.field("handbrakeInput", &R::handbrakeInput);
    t.field("clutchInput", &R::clutchInput);
    t.field("nosInput", &R::nosInput);
    t.field("direction", &R::direction);
    t.field("currentGear", &R::currentGear);
    t.field("gearInput", &R::gearInput);
    t.field("gearState", &R::gearState);
    t.field("NGear", &R::NGear);
    t.field("lowBeamHeadLightsOn", &R::lowBeamHeadLightsOn);
    t.field("highBeamHeadLightsOn", &R::highBeamHeadLightsOn);
    t.field("indicatorsLeft", &R::indicatorsLeft);
    t.field("indicatorsRight", &R::indicatorsRight);
    t.field("indicatorsAll", &R::indicatorsAll);
}

PLATFORM_REGISTER_STRUCT(VEKO_Recorder::VehicleTransform) {
    t.field("position", &VEKO_Recorder::VehicleTransform::position);
    t.field("rotation", &VEKO_Recorder::VehicleTransform::rotation);
}

PLATFORM_REGISTER_STRUCT(VEKO_Recorder::VehicleVelocity) {
    t.field("velocity", &VEKO_Recorder::VehicleVelocity::velocity);
    t.field("angularVelocity", &VEKO_Recorder::VehicleVelocity::angularVelocity);
}

PLATFORM_REGISTER_STRUCT(VEKO_Recorder::RecordedClip) {
    t.field("recordName", &VEKO_Recorder::RecordedClip::recordName);
    t.field("inputs", &VEKO_Recorder::RecordedClip::inputs);
    t.field("transforms", &VEKO_Recorder::RecordedClip::transforms);
    t.field("rigids", &VEKO_Recorder::RecordedClip::rigids);
}

PLATFORM_REGISTER_COMPONENT(VEKO_Recorder, VEKO_Component) {
    t.field("mode", &VEKO_Recorder::mode);
}
