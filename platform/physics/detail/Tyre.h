#pragma once
// The physics wheel's combined-slip tyre over one sub-step, apart from the
// ray and the body so its forces can be checked for given slips. The model
// is described in WheelCollider.h.

#include "platform/physics/WheelCollider.h"

namespace platform::physics_detail {

// Slip state of one tyre at the start of a sub-step.
struct TyreSlip {
    float forward = 0.0f;    // (ω·r - v_forward) / ref: the slip the forward force works against
    float sideways = 0.0f;   // -v_sideways / ref
    float perNewtonF = 0.0f; // forward slip one newton removes over the sub-step (1/N)
    float perNewtonS = 0.0f; // the same sideways
    float stick = 0.0f;      // 0..1: share of the peak grip the tyre may hold as static grip
};

struct TyreForce {
    float forward = 0.0f;  // N along forwardDir
    float sideways = 0.0f; // N along sidewaysDir
};

// Forces of a tyre under a normal load for the given slips.
TyreForce solveTyreForces(const WheelFrictionCurve& forward, const WheelFrictionCurve& sideways, float load, const TyreSlip& slip);

} // namespace platform::physics_detail
