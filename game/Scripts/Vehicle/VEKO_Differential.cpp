/*
 * Splits the torque it receives between the two wheels of one axle, shifting it towards the slower
 * wheel. ReceiveOutput stores the incoming torque; the physics step then measures wheel slip,
 * turns it into a signed share per wheel and passes the two resulting torques to the connected
 * axle. The shares are equal and opposite, so the split moves torque between the sides without
 * changing the total.
 */
#include "Vehicle/VEKO_Differential.h"

#include "Vehicle/VEKO_Axle.h"

#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/TypeRegistry.h"
#include "platform/math/Math.h"

#include <cmath>

namespace {
// |physics RPM| of a wheel that is there, active and enabled; else 0.
float wheelSpeed(VEKO_WheelCollider* wheel) {
    // A missing or disabled wheel counts as standing still, so if the other one turns, the slip
    // ratio becomes 1.
    if (!wheel || !wheel->isActiveAndEnabled()) return 0.0f;
    const platform::WheelCollider* physicsWheel = wheel->WheelCollider();
    return physicsWheel ? std::fabs(physicsWheel->rpm()) : 0.0f;
}
} // namespace

// Replaces the previous value rather than adding to it; the torque takes effect when Distribute
// next runs.
void VEKO_Differential::ReceiveOutput(VEKO_Output& output) { receivedTorqueAsNM = output.NM; }

void VEKO_Differential::OverrideDifferential(float targetOutputLeft, float targetOutputRight) {
    outputLeft = targetOutputLeft;
    outputRight = targetOutputRight;
    producedTorqueAsNM = outputLeft + outputRight;
    if (VEKO_Axle* axle = connectedAxle.get()) {
        axle->isPower = true;
        axle->ReceiveOutput(outputLeft, outputRight);
    }
    overrideDifferential = true;
}

void VEKO_Differential::onPhysicsStep() {
    // Without an axle nothing is recomputed, and the outputs keep their last values.
    VEKO_Axle* axle = connectedAxle.get();
    if (!axle) return;
    if (!overrideDifferential) UpdateSlip(*axle);
    Distribute(*axle);
}

void VEKO_Differential::UpdateSlip(const VEKO_Axle& axle) {
    leftWheelRPM = wheelSpeed(axle.leftWheelCollider.get());
    rightWheelRPM = wheelSpeed(axle.rightWheelCollider.get());
    const float sum = leftWheelRPM + rightWheelRPM;
    // 0 when both wheels turn equally fast, 1 when only one turns; 120 and 80 rpm give 40 / 200 =
    // 0.2. The sum check avoids 0 / 0 at standstill.
    wheelSlipRatio = sum > 0.0f ? platform::math::clamp01(std::fabs(leftWheelRPM - rightWheelRPM) / sum) : 0.0f;

    // The faster wheel gives up a share of the torque to the slower one.
    float ratio = 0.0f;
    switch (differentialType) {
    case DifferentialType::Open: ratio = wheelSlipRatio; break;
    case DifferentialType::Limited:
        // limitedSlipRatio is a percentage of locking: at 75, a slip of 0.2 becomes 0.05. The
        // clamp keeps values above 100 from reversing the shift.
        ratio = wheelSlipRatio * platform::math::clamp01(1.0f - limitedSlipRatio / 100.0f);
        break;
    case DifferentialType::FullLocked:
    case DifferentialType::Direct: ratio = 0.0f; break;
    }
    const float difference = leftWheelRPM - rightWheelRPM;
    if (ratio == 0.0f || platform::math::approximately(difference, 0.0f)) {
        leftWheelSlipRatio = rightWheelSlipRatio = 0.0f;
    } else if (difference > 0.0f) {
        // Positive means torque given up, because Distribute subtracts the share.
        leftWheelSlipRatio = ratio;
        rightWheelSlipRatio = -ratio;
    } else {
        leftWheelSlipRatio = -ratio;
        rightWheelSlipRatio = ratio;
    }
}

void VEKO_Differential::Distribute(VEKO_Axle& axle) {
    const float total = receivedTorqueAsNM * finalDriveRatio;
    const float magnitude = std::fabs(total);
    const float sign = total >= 0.0f ? 1.0f : -1.0f;
    // With a total of 1000 and shares of 0.05 and -0.05, left gets 450 and right 550. Working on
    // the magnitude and restoring the sign afterwards gives negative torque the same split.
    outputLeft = (0.5f * magnitude - leftWheelSlipRatio * magnitude) * sign;
    outputRight = (0.5f * magnitude - rightWheelSlipRatio * magnitude) * sign;
    producedTorqueAsNM = outputLeft + outputRight;
    axle.isPower = true;
    axle.ReceiveOutput(outputLeft, outputRight);
}

// Clears only the running values; the differential type, ratios and axle link stay.
void VEKO_Differential::Reload() {
    receivedTorqueAsNM = producedTorqueAsNM = 0.0f;
    leftWheelRPM = rightWheelRPM = 0.0f;
    wheelSlipRatio = leftWheelSlipRatio = rightWheelSlipRatio = 0.0f;
    outputLeft = outputRight = 0.0f;
}

PLATFORM_REGISTER_ENUM(VEKO_Differential::DifferentialType, "Open", "Limited", "FullLocked", "Direct");

PLATFORM_REGISTER_COMPONENT(VEKO_Differential, VEKO_Component) {
    t.field("overrideDifferential", &VEKO_Differential::overrideDifferential);
    t.field("differentialType", &VEKO_Differential::differentialType);
    t.field("limitedSlipRatio", &VEKO_Differential::limitedSlipRatio);
    t.field("finalDriveRatio", &VEKO_Differential::finalDriveRatio);
    t.field("receivedTorqueAsNM", &VEKO_Differential::receivedTorqueAsNM);
    t.field("producedTorqueAsNM", &VEKO_Differential::producedTorqueAsNM);
    t.field("leftWheelRPM", &VEKO_Differential::leftWheelRPM);
    t.field("rightWheelRPM", &VEKO_Differential::rightWheelRPM);
    t.field("wheelSlipRatio", &VEKO_Differential::wheelSlipRatio);
    t.field("leftWheelSlipRatio", &VEKO_Differential::leftWheelSlipRatio);
    t.field("rightWheelSlipRatio", &VEKO_Differential::rightWheelSlipRatio);
    t.field("outputLeft", &VEKO_Differential::outputLeft);
    t.field("outputRight", &VEKO_Differential::outputRight);
    t.field("connectedAxle", &VEKO_Differential::connectedAxle);
}
