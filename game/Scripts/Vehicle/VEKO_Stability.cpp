#include "Vehicle/VEKO_Stability.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_Stability, VEKO_Component) {
    t.field("ABS", &VEKO_Stability::ABS);
    t.field("ESP", &VEKO_Stability::ESP);
    t.field("TCS", &VEKO_Stability::TCS);
    t.field("steeringHelper", &VEKO_Stability::steeringHelper);
    t.field("tractionHelper", &VEKO_Stability::tractionHelper);
    t.field("angularDragHelper", &VEKO_Stability::angularDragHelper);
    t.field("driftAngleLimiter", &VEKO_Stability::driftAngleLimiter);
    t.field("maxDriftAngle", &VEKO_Stability::maxDriftAngle);
    t.field("driftAngleCorrectionFactor", &VEKO_Stability::driftAngleCorrectionFactor);
    t.field("steerHelperStrength", &VEKO_Stability::steerHelperStrength);
    t.field("tractionHelperStrength", &VEKO_Stability::tractionHelperStrength);
    t.field("angularDragHelperStrength", &VEKO_Stability::angularDragHelperStrength);
    t.field("driftForceSmoothing", &VEKO_Stability::driftForceSmoothing);
    t.field("driftYawTorqueMultiplier", &VEKO_Stability::driftYawTorqueMultiplier);
    t.field("driftForwardForceMultiplier", &VEKO_Stability::driftForwardForceMultiplier);
    t.field("driftSidewaysForceMultiplier", &VEKO_Stability::driftSidewaysForceMultiplier);
    t.field("driftMinSpeed", &VEKO_Stability::driftMinSpeed);
    t.field("driftFullForceSpeed", &VEKO_Stability::driftFullForceSpeed);
    t.field("driftThrottleYawFactor", &VEKO_Stability::driftThrottleYawFactor);
    t.field("driftRearSidewaysStiffnessMin", &VEKO_Stability::driftRearSidewaysStiffnessMin);
    t.field("driftRearForwardStiffnessMin", &VEKO_Stability::driftRearForwardStiffnessMin);
    t.field("driftFrontSidewaysStiffnessMin", &VEKO_Stability::driftFrontSidewaysStiffnessMin);
    t.field("driftFrictionResponseSpeed", &VEKO_Stability::driftFrictionResponseSpeed);
    t.field("driftFrictionRecoverySpeed", &VEKO_Stability::driftFrictionRecoverySpeed);
    t.field("driftMaxAngularVelocity", &VEKO_Stability::driftMaxAngularVelocity);
    t.field("driftCounterSteerRecoveryBoost", &VEKO_Stability::driftCounterSteerRecoveryBoost);
    t.field("driftMomentumMaintenanceForce", &VEKO_Stability::driftMomentumMaintenanceForce);
}
