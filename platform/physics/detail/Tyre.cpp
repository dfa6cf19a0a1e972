#include "platform/physics/detail/Tyre.h"

#include <algorithm>
#include <cmath>

namespace platform::physics_detail {

namespace {

float signOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

TyreCurve curveOf(const WheelFrictionCurve& c, float ext, float grip) {
    TyreCurve out;
    out.peak = c.extremumValue * grip;
    out.asymptote = c.asymptoteValue * grip;
    out.asymptoteAt = c.asymptoteSlip / ext;
    if (out.asymptoteAt > 1.0f) out.invEase = 1.0f / (out.asymptoteAt - 1.0f);
    return out;
}

float curveAt(const TyreCurve& c, float rho) {
    if (rho <= 1.0f) return c.peak * rho * (2.0f - rho); // rises from 0, arrives flat at the peak
    if (rho >= c.asymptoteAt) return c.asymptote;
    const float t = (rho - 1.0f) * c.invEase;
    return c.peak + (c.asymptote - c.peak) * t * t * (3.0f - 2.0f * t);
}

// Combined-slip tyre (the model is described in WheelCollider.h).
struct Tyre {
    const TyreModel& m;

    // Force (N) along forwardDir and sidewaysDir for slips given along the
    // force's own directions (sx = (ω·r - v_forward)/ref, sy = -v_sideways/ref).
    void force(float sx, float sy, float& fx, float& fy) const {
        const float x = sx * m.invExtF, y = sy * m.invExtS;
        const float rho2 = x * x + y * y;
        if (rho2 <= 1e-12f) {
            fx = fy = 0.0f;
            return;
        }
        const float rho = std::sqrt(rho2);
        const float peakX = curveAt(m.forward, rho);
        const float peakY = curveAt(m.sideways, rho);
        const float inv = 1.0f / rho;
        float ux = x * inv, uy = y * inv;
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

// Force magnitude F with F = G(slip - perNewton·F), G(s) = max(grip(s), floor)
// and grip(0) = 0, within [0, slip / perNewton] (the force that leaves no
// slip). Regula falsi with the Illinois step: the bracket is often millions
// of newtons wide (a sliding tyre) while the root sits near G(slip), which
// the first secant hits: two evaluations for most solves. (Starting from the
// last sub-step's force costs more: it lands within the tolerance too rarely.)
template <class Grip>
float solveTyre(float slip, float perNewton, float floor, const Grip& grip) {
    if (slip <= 0.0f || perNewton <= 0.0f) return 0.0f;
    const float stop = slip / perNewton;
    auto excess = [&](float f) { return f - std::max(grip(slip - perNewton * f), floor); };
    // At the stop no slip is left along this direction, so the tyre gives
    // nothing along it (whatever the other slip) and only the floor holds.
    float hi = stop, eHi = stop - std::max(0.0f, floor);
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

TyreModel::TyreModel(const WheelFrictionCurve& f, const WheelFrictionCurve& s, float load) {
    const float extF = std::max(f.extremumSlip, 1e-4f), extS = std::max(s.extremumSlip, 1e-4f);
    invExtF = 1.0f / extF;
    invExtS = 1.0f / extS;
    gripF = std::max(0.0f, f.stiffness) * load;
    gripS = std::max(0.0f, s.stiffness) * load;
    peakF = f.peak() * gripF;
    peakS = s.peak() * gripS;
    forward = curveOf(f, extF, gripF);
    sideways = curveOf(s, extS, gripS);
}

TyreForce solveTyreForces(const WheelFrictionCurve& forward, const WheelFrictionCurve& sideways, float load, const TyreSlip& slip) {
    return TyreModel(forward, sideways, load).solve(slip);
}

TyreForce TyreModel::solve(const TyreSlip& slip) const {
    const Tyre tyre{*this};
    const float floorF = slip.stick * peakF, floorS = slip.stick * peakS;
    const float perNewtonF = slip.perNewtonF, perNewtonS = slip.perNewtonS;
    const float sx0 = slip.forward, sy0 = slip.sideways;
    const float dirF = signOf(sx0), dirS = signOf(sy0);
    float sx = sx0, sy = sy0, Flong = 0.0f, Flat = 0.0f;
    auto solveForward = [&] {
        if (gripF <= 0.0f && floorF <= 0.0f) return;
        Flong = dirF * solveTyre(std::fabs(sx0), perNewtonF, floorF, [&](float s) {
            float fx, fy;
            tyre.force(dirF * s, sy, fx, fy);
            return dirF * fx;
        });
        sx = sx0 - perNewtonF * Flong;
    };
    auto solveSideways = [&] {
        if (gripS <= 0.0f && floorS <= 0.0f) return;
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
