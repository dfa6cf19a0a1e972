// The tyre's forces for a table of slip states, pinned: the wheel's drive,
// braking and cornering all come from here, so any change of result (a
// faster solver that lands elsewhere, a lost floor or ellipse) shows.

#include "platform/physics/detail/Tyre.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace platform;
using namespace platform::physics_detail;

namespace {

constexpr float kLoad = 3000.0f; // N
// One 5 ms sub-step of a 0.35 m, 20 kg wheel on a 300 kg share of body at a
// 10 m/s reference speed (1 m/s for the slow cases): slip removed per newton.
constexpr float kFree = 5.15e-5f;   // spinning wheel, forward
constexpr float kLocked = 1.7e-6f;  // locked wheel, forward (the body alone)
constexpr float kSide = 1.7e-6f;    // sideways
constexpr float kSlowFree = 5.15e-4f, kSlowSide = 1.7e-5f;

struct TyreCase {
    const char* name;
    TyreSlip slip;
    float load;
    float forwardStiffness;
    float forward, sideways; // expected N
};

const TyreCase kCases[] = {
    {"no slip", {0.0f, 0.0f, kFree, kSide, 0.0f}, kLoad, 1.0f, 0, 0},
    {"no load", {0.3f, 0.1f, kFree, kSide, 0.0f}, 0.0f, 1.0f, 0, 0},
    {"light throttle", {0.05f, 0.0f, kFree, kSide, 0.0f}, kLoad, 1.0f, 414.34f, 0},
    {"light cornering", {0.0f, 0.05f, kFree, kSide, 0.0f}, kLoad, 1.0f, 0, 1263.77f},
    {"cornering under throttle", {0.1f, -0.05f, kFree, kSide, 0.0f}, kLoad, 1.0f, 774.00f, -1233.73f},
    {"mirrored", {-0.1f, 0.05f, kFree, kSide, 0.0f}, kLoad, 1.0f, -774.00f, 1233.73f},
    {"wheelspin", {0.9f, 0.0f, kFree, kSide, 0.0f}, kLoad, 1.0f, 1500.00f, 0},
    {"locked and sliding at an angle", {-1.0f, 0.3f, kLocked, kSide, 0.0f}, kLoad, 1.0f, -1470.86f, 441.22f},
    {"cornering past the peak", {0.0f, -0.6f, kFree, kSide, 0.0f}, kLoad, 1.0f, 0, -2249.91f},
    {"sliding both ways", {1.5f, 0.8f, kFree, kSide, 0.0f}, kLoad, 1.0f, 1403.01f, 786.02f},
    {"slip the sub-step removes", {0.001f, 0.0f, 1e-3f, kSide, 0.0f}, kLoad, 1.0f, 0.94f, 0},
    {"static grip at low speed", {0.02f, 0.02f, kSlowFree, kSlowSide, 0.8f}, kLoad, 1.0f, 38.83f, 1176.47f},
    {"static grip holding a small slide", {0.0f, 0.002f, kFree, kSide, 0.2f}, kLoad, 1.0f, 0, 600.00f},
    {"no forward grip", {0.3f, 0.1f, kFree, kSide, 0.0f}, kLoad, 0.0f, 0, 1613.63f},
};

TEST(PhysicsTyreTest, ForcesForASlipTable) {
    const WheelCollider defaults;
    for (const TyreCase& c : kCases) {
        SCOPED_TRACE(c.name);
        WheelFrictionCurve forward = defaults.forwardFriction;
        forward.stiffness = c.forwardStiffness;
        const TyreForce f = solveTyreForces(forward, defaults.sidewaysFriction, c.load, c.slip);
        const float tolerance = 1e-3f * kLoad; // well inside any change of the model
        EXPECT_NEAR(f.forward, c.forward, tolerance);
        EXPECT_NEAR(f.sideways, c.sideways, tolerance);
    }
}

} // namespace
