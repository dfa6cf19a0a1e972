#include "Vehicle/VEKO_WheelCollider.h"

#include "Vehicle/VEKO_Axle.h"

#include "platform/core/TypeRegistry.h"
#include "platform/math/Math.h"

namespace {
constexpr float kFilterRate = 0.15f; // share of the distance the filters move per read
}

platform::WheelCollider* VEKO_WheelCollider::WheelCollider() {
    if (_wheelCollider.missing()) _wheelCollider = getComponent<platform::WheelCollider>();
    return _wheelCollider.get();
}

bool VEKO_WheelCollider::PhysicsWheelEnabled() {
    platform::WheelCollider* wheel = WheelCollider();
    return wheel && wheel->enabled();
}

float VEKO_WheelCollider::WheelRPM() {
    platform::WheelCollider* wheel = WheelCollider();
    if (!wheel) return 0.0f;
    if (wheel->isGrounded()) _filteredRpm += (wheel->rpm() - _filteredRpm) * kFilterRate;
    return _filteredRpm;
}

float VEKO_WheelCollider::ForwardSlip() {
    platform::WheelCollider* wheel = WheelCollider();
    if (!wheel) return 0.0f;
    platform::WheelHit hit;
    const float target = wheel->getGroundHit(hit) ? hit.forwardSlip : 0.0f;
    _filteredForwardSlip += (target - _filteredForwardSlip) * kFilterRate;
    return _filteredForwardSlip;
}

float VEKO_WheelCollider::SidewaysSlip() {
    platform::WheelCollider* wheel = WheelCollider();
    if (!wheel) return 0.0f;
    platform::WheelHit hit;
    const float target = wheel->getGroundHit(hit) ? hit.sidewaysSlip : 0.0f;
    _filteredSidewaysSlip += (target - _filteredSidewaysSlip) * kFilterRate;
    return _filteredSidewaysSlip;
}

void VEKO_WheelCollider::AddMotorTorque(float torque) {
    if (PhysicsWheelEnabled()) motorTorque += torque;
}

void VEKO_WheelCollider::AddBrakeTorque(float torque) {
    if (PhysicsWheelEnabled()) brakeTorque += torque;
}

void VEKO_WheelCollider::AddHandbrakeTorque(float torque) {
    if (!PhysicsWheelEnabled()) return;
    brakeTorque += torque;
    handbrakeInput += platform::math::clamp01(torque / 1000.0f);
}

void VEKO_WheelCollider::AddNegativeFeedback(float intensity) {
    if (PhysicsWheelEnabled())
        negativeFeedbackIntensity = platform::math::clamp01(negativeFeedbackIntensity + intensity);
}

void VEKO_WheelCollider::SetFrictionCurvesForward(float extremumSlip, float extremumValue, float asymptoteSlip,
                                                  float asymptoteValue) {
    if (!PhysicsWheelEnabled()) return;
    WheelCollider()->forwardFriction = {extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, 0.0f};
}

void VEKO_WheelCollider::SetFrictionCurvesSideways(float extremumSlip, float extremumValue, float asymptoteSlip,
                                                   float asymptoteValue) {
    if (!PhysicsWheelEnabled()) return;
    WheelCollider()->sidewaysFriction = {extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, 0.0f};
}

void VEKO_WheelCollider::Reload() {
    motorTorque = brakeTorque = steerInput = handbrakeInput = 0.0f;
    negativeFeedbackIntensity = 0.0f;
    cutTractionESP = cutTractionTCS = cutBrakeABS = 0.0f;
}

PLATFORM_REGISTER_COMPONENT(VEKO_WheelCollider, VEKO_Component) {
    t.field("_wheelCollider", &VEKO_WheelCollider::_wheelCollider);
    t.field("connectedAxle", &VEKO_WheelCollider::connectedAxle);
    t.field("isGrounded", &VEKO_WheelCollider::isGrounded);
    t.field("groundIndex", &VEKO_WheelCollider::groundIndex);
    t.field("motorTorque", &VEKO_WheelCollider::motorTorque);
    t.field("brakeTorque", &VEKO_WheelCollider::brakeTorque);
    t.field("steerInput", &VEKO_WheelCollider::steerInput);
    t.field("handbrakeInput", &VEKO_WheelCollider::handbrakeInput);
    t.field("negativeFeedbackIntensity", &VEKO_WheelCollider::negativeFeedbackIntensity);
    t.field("wheelModel", &VEKO_WheelCollider::wheelModel);
    t.field("wheelRPM2Speed", &VEKO_WheelCollider::wheelRPM2Speed);
    t.field("_filteredRpm", &VEKO_WheelCollider::_filteredRpm);
    t.field("width", &VEKO_WheelCollider::width);
    t.field("grip", &VEKO_WheelCollider::grip);
    t.field("_filteredForwardSlip", &VEKO_WheelCollider::_filteredForwardSlip);
    t.field("_filteredSidewaysSlip", &VEKO_WheelCollider::_filteredSidewaysSlip);
    t.field("cutTractionESP", &VEKO_WheelCollider::cutTractionESP);
    t.field("cutTractionTCS", &VEKO_WheelCollider::cutTractionTCS);
    t.field("cutBrakeABS", &VEKO_WheelCollider::cutBrakeABS);
    t.field("deflated", &VEKO_WheelCollider::deflated);
    t.field("driftMode", &VEKO_WheelCollider::driftMode);
    t.field("wheelbase", &VEKO_WheelCollider::wheelbase);
    t.field("trackWidth", &VEKO_WheelCollider::trackWidth);
}
