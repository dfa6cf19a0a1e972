#include "platform/physics/detail/Tyre.h"

#include <algorithm>
#include <cmath>

namespace platform::physics_detail {

namespace {

float signOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// Combined-slip tyre (the model is described in WheelCollider.h).
struct Tyre {
    const WheelFrictionCurve* forward = nullptr;
    const WheelFrictionCurve* sideways = nullptr;
    float gripF = 0, gripS = 0; // N at a coefficient of 1 (stiffness × load)
    float extF = 1, extS = 1;   // peak slips

    // Force (N) along forwardDir and sidewaysDir for slips given along the
    // force's own directions (sx = (ω·r - v_forward)/ref, sy = -v_sideways/ref).
    void force(float sx, float sy, float& fx, float& fy) const {
        const float x = sx / extF, y = sy / extS;
        const float rho2 = x * x + y * y;
        if (rho2 <= 1e-12f) {
            fx = fy = 0.0f;
            return;
        }
        const float rho = std::sqrt(rho2);
        const float peakX = forward->evaluate(rho * extF) * gripF;
        const float peakY = sideways->evaluate(rho * extS) * gripS;
        float ux = x / rho, uy = y / rho;
        if (rho > 1.0f && peakX > 0.0f && peakY > 0.0f) {
            // The point of the ellipse whose force is parallel to the slide.
            const float wx = sx * peakY, wy = sy * peakX;
            const float wl = std::sqrt(wx * wx + wy * wy);
            const float t = std::min(rho - 1.0f, 1.0f);
            ux += t * (wx / wl - ux);
            uy += t * (wy / wl - uy);
            const float ul = std::sqrt(ux * ux + uy * uy);
            if (ul > 1e-6f) {
                ux /= ul;
                uy /= ul;
            }
        }
        fx = peakX * ux;
        fy = peakY * uy;
    }
};

// Force magnitude F with F = G(slip - perNewton·F), G(s) = max(grip(s), floor),
// within [0, slip / perNewton] (the force that leaves no slip). Regula falsi
// with the Illinois step: the bracket is often millions of newtons wide (a
// sliding tyre) while the root sits near G(slip), which the first secant hits.
template <class Grip>
float solveTyre(float slip, float perNewton, float floor, const Grip& grip) {
    if (slip <= 0.0f || perNewton <= 0.0f) return 0.0f;
    const float stop = slip / perNewton;
    auto excess = [&](float f) { return f - std::max(grip(slip - perNewton * f), floor); };
    float hi = stop, eHi = excess(stop);
    if (eHi <= 0.0f) return stop; // grip enough to stop the slip within the sub-step
    float lo = 0.0f, eLo = excess(0.0f);
    if (eLo >= 0.0f) return 0.0f;
    const float tolerance = 2e-3f * -eLo + 1e-6f; // N, 0.2 % of the grip
    int side = 0;
    float f = 0.0f;
    for (int i = 0; i < 12; ++i) {
        f = (lo * eHi - hi * eLo) / (eHi - eLo);
        const float e = excess(f);
        if (std::fabs(e) <= tolerance) break;
        if (e > 0.0f) {
            hi = f;
            eHi = e;
            if (side > 0) eLo *= 0.5f;
            side = 1;
        } else {
            lo = f;
            eLo = e;
            if (side < 0) eHi *= 0.5f;
            side = -1;
        }
    }
    return f;
}

} // namespace

TyreForce solveTyreForces(const WheelFrictionCurve& forwardCurve, const WheelFrictionCurve& sidewaysCurve, float N, const TyreSlip& slip) {
    Tyre tyre;
    tyre.forward = &forwardCurve;
    tyre.sideways = &sidewaysCurve;
    tyre.gripF = std::max(0.0f, forwardCurve.stiffness) * N;
    tyre.gripS = std::max(0.0f, sidewaysCurve.stiffness) * N;
    tyre.extF = std::max(forwardCurve.extremumSlip, 1e-4f);
    tyre.extS = std::max(sidewaysCurve.extremumSlip, 1e-4f);
    const float peakF = forwardCurve.peak() * tyre.gripF;
    const float peakS = sidewaysCurve.peak() * tyre.gripS;
    const float floorF = slip.stick * peakF, floorS = slip.stick * peakS;
    const float perNewtonF = slip.perNewtonF, perNewtonS = slip.perNewtonS;
    const float sx0 = slip.forward, sy0 = slip.sideways;
    const float dirF = signOf(sx0), dirS = signOf(sy0);
    float sx = sx0, sy = sy0, Flong = 0.0f, Flat = 0.0f;
    auto solveForward = [&] {
        if (tyre.gripF <= 0.0f && floorF <= 0.0f) return;
        Flong = dirF * solveTyre(std::fabs(sx0), perNewtonF, floorF, [&](float s) {
            float fx, fy;
            tyre.force(dirF * s, sy, fx, fy);
            return dirF * fx;
        });
        sx = sx0 - perNewtonF * Flong;
    };
    auto solveSideways = [&] {
        if (tyre.gripS <= 0.0f && floorS <= 0.0f) return;
        Flat = dirS * solveTyre(std::fabs(sy0), perNewtonS, floorS, [&](float s) {
            float fx, fy;
            tyre.force(sx, dirS * s, fx, fy);
            return dirS * fy;
        });
        sy = sy0 - perNewtonS * Flat;
    };
    solveForward();
    solveSideways();
    solveForward();

    // One friction ellipse for both directions.
    const float ex = peakF > 0 ? Flong / peakF : 0.0f, ey = peakS > 0 ? Flat / peakS : 0.0f;
    const float e2 = ex * ex + ey * ey;
    if (e2 > 1.0f) {
        const float scale = 1.0f / std::sqrt(e2);
        Flong *= scale;
        Flat *= scale;
    }
    return {Flong, Flat};
}

} // namespace platform::physics_detail
