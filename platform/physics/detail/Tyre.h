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

// A friction curve read at slip / extremumSlip, in newtons.
struct TyreCurve {
    float peak = 0.0f;        // N at the extremum
    float asymptote = 0.0f;   // N from the asymptote on
    float asymptoteAt = 1.0f; // normalised slip of the asymptote (<= 1: none in between)
    float invEase = 0.0f;     // 1 / (asymptoteAt - 1)
};

// One tyre's curves under one normal load: the constants of both friction
// curves, taken once per step instead of at every sub-step's solve.
struct TyreModel {
    TyreModel() = default;
    TyreModel(const WheelFrictionCurve& forward, const WheelFrictionCurve& sideways, float load);

    // Forces for the given slips.
    TyreForce solve(const TyreSlip& slip) const;

    float invExtF = 1.0f, invExtS = 1.0f; // 1 / the curves' peak slips
    float gripF = 0.0f, gripS = 0.0f;     // N at a coefficient of 1 (stiffness × load)
    float peakF = 0.0f, peakS = 0.0f;     // N at the top of each curve
    TyreCurve forward, sideways;
};

// Forces of a tyre under a normal load for the given slips.
TyreForce solveTyreForces(const WheelFrictionCurve& forward, const WheelFrictionCurve& sideways, float load, const TyreSlip& slip);

} // namespace platform::physics_detail
