// Scalar helpers and the smoothing springs.

#include "platform/math/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

using namespace platform;

namespace {

// The sign of expected matters when it is zero: -0.5 and -0.2 must round to -0.0f, so cases are
// written with an explicit -0.0f.
struct RoundCase {
    float in;
    float expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to sit
// in the same namespace as RoundCase. Without it a failing case would be shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const RoundCase& c) { return os << c.in << " -> " << c.expected; }

class MathRoundToEvenTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(MathRoundToEvenTest, RoundsHalvesToEven) {
    const RoundCase c = GetParam();
    const float r = math::roundToEven(c.in);
    EXPECT_EQ(r, c.expected) << "input " << c.in;
    // EXPECT_EQ treats -0.0f and 0.0f as equal, so the sign bit needs a check of its own.
    EXPECT_EQ(std::signbit(r), std::signbit(c.expected)) << "sign of zero for input " << c.in;
    EXPECT_EQ(math::roundToInt(c.in), static_cast<int>(c.expected)) << "input " << c.in;
}

// 0.49999997f is the largest float below 0.5; adding 0.5 and flooring would give 1, because the
// sum itself rounds up to 1. At 8388609 (2^23 + 1) floats are 1 apart, so adding 0.5 would land on
// 8388610. Both cases catch a rounding function built on that shortcut.
INSTANTIATE_TEST_SUITE_P(Math, MathRoundToEvenTest,
                         ::testing::Values(RoundCase{0.5f, 0.0f}, RoundCase{1.5f, 2.0f}, RoundCase{2.5f, 2.0f},
                                           RoundCase{3.5f, 4.0f}, RoundCase{-0.5f, -0.0f}, RoundCase{-1.5f, -2.0f},
                                           RoundCase{-2.5f, -2.0f}, RoundCase{0.49999997f, 0.0f},
                                           RoundCase{2.6f, 3.0f}, RoundCase{-2.6f, -3.0f}, RoundCase{-0.2f, -0.0f},
                                           RoundCase{7.0f, 7.0f}, RoundCase{8388609.0f, 8388609.0f}));

TEST(MathIntConversion, FloorCeilAndSaturation) {
    EXPECT_EQ(math::floorToInt(-1.5f), -2);
    EXPECT_EQ(math::ceilToInt(-1.5f), -1);
    EXPECT_EQ(math::floorToInt(2.9999f), 2);
    EXPECT_EQ(math::ceilToInt(2.0001f), 3);
    // Out-of-range and NaN inputs must not hit the undefined float-to-int cast.
    EXPECT_EQ(math::roundToInt(3e9f), std::numeric_limits<int>::max());
    // -3e9 lies below -2^31, so the result sticks at the lowest int. NaN has no nearer end to
    // stick to and gives 0.
    EXPECT_EQ(math::floorToInt(-3e9f), std::numeric_limits<int>::min());
    EXPECT_EQ(math::ceilToInt(std::numeric_limits<float>::quiet_NaN()), 0);
}

struct AngleCase {
    float current;
    float target;
    float expected;
};

// The range is (-180, 180]: an exact half turn gives +180 whichever way it is written, so 0 to
// -180 yields 180. One degree more flips the side, as 0 to 181 yields -179. Whole turns drop out
// first: 0 to 540 is the same as 0 to 180.
TEST(MathAngles, DeltaAngleIsShortestSignedInHalfOpenRange) {
    const AngleCase cases[] = {
        {0, 90, 90},    {0, 270, -90},  {350, 10, 20},   {10, 350, -20}, {0, 180, 180},
        {180, 0, 180},  {0, -180, 180}, {0, 540, 180},   {0, 720, 0},    {-720, 45, 45},
        {90, 90, 0},    {0, 181, -179}, {0, -179, -179},
    };
    for (const AngleCase& c : cases)
        EXPECT_NEAR(math::deltaAngle(c.current, c.target), c.expected, 1e-4f) << c.current << " -> " << c.target;
}

TEST(MathAngles, LerpAndMoveTowardsAngleGoTheShortWay) {
    // The result is current plus a share of the short delta and is not wrapped back: 350 + 20 *
    // 0.5 = 360, not 0. The reverse way gives 10 - 20 * 0.5 = 0.
    EXPECT_NEAR(math::lerpAngle(350, 10, 0.5f), 360.0f, 1e-4f);
    EXPECT_NEAR(math::lerpAngle(10, 350, 0.5f), 0.0f, 1e-4f);
    EXPECT_NEAR(math::lerpAngle(0, 90, 2.0f), 90.0f, 1e-4f); // t clamped
    EXPECT_NEAR(math::moveTowardsAngle(350, 10, 5), 355.0f, 1e-4f);
    // The step of 30 covers the 20 degrees left, so the target comes back as it was passed in, 10
    // and not 370.
    EXPECT_NEAR(math::moveTowardsAngle(350, 10, 30), 10.0f, 1e-4f);
    EXPECT_NEAR(math::moveTowardsAngle(10, 350, 5), 5.0f, 1e-4f);
}

TEST(MathInterpolation, LerpInverseLerpAndSmoothStep) {
    EXPECT_FLOAT_EQ(math::lerp(0, 10, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(math::lerp(0, 10, 1.5f), 10.0f);
    EXPECT_FLOAT_EQ(math::lerp(0, 10, -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(math::lerpUnclamped(0, 10, 1.5f), 15.0f);

    struct Case {
        float a, b, v, expected;
    };
    // The result is (v - a) / (b - a), clamped to 0..1. For the reversed range that is (2.5 - 10)
    // / (0 - 10) = 0.75.
    const Case inv[] = {
        {5, 5, 7, 0},   // empty range: 0, not a division by zero
        {5, 5, 5, 0},   {0, 10, 5, 0.5f}, {0, 10, -5, 0}, {0, 10, 20, 1},
        {10, 0, 2.5f, 0.75f}, // reversed range
    };
    for (const Case& c : inv)
        EXPECT_FLOAT_EQ(math::inverseLerp(c.a, c.b, c.v), c.expected) << c.a << " " << c.b << " " << c.v;

    EXPECT_FLOAT_EQ(math::smoothStep(0, 10, 0.5f), 5.0f);
    // The weight is t * t * (3 - 2t): 0.0625 * 2.5 = 0.15625, times the span of 10. The midpoint
    // alone could not tell this curve from a plain lerp.
    EXPECT_FLOAT_EQ(math::smoothStep(0, 10, 0.25f), 1.5625f);
    EXPECT_FLOAT_EQ(math::smoothStep(0, 10, 2.0f), 10.0f);
    EXPECT_FLOAT_EQ(math::smoothStep(2, 4, -1.0f), 2.0f);
}

TEST(MathScalar, RepeatPingPongMoveTowardsSignClamp) {
    EXPECT_FLOAT_EQ(math::repeat(7, 3), 1.0f);
    // Negative input wraps upwards into 0..length: -1 + 3 = 2. A bare fmod would keep the sign and
    // return -1.
    EXPECT_FLOAT_EQ(math::repeat(-1, 3), 2.0f);
    EXPECT_FLOAT_EQ(math::repeat(5, 0), 0.0f); // no NaN from a zero length
    EXPECT_FLOAT_EQ(math::pingPong(1.5f, 2), 1.5f);
    // The wave rises to the length and falls back, with a period of twice the length. With length
    // 2, 3 is one past the peak and gives 1, 4 is back at 0, and 5 climbs to 1 again.
    EXPECT_FLOAT_EQ(math::pingPong(3, 2), 1.0f);
    EXPECT_FLOAT_EQ(math::pingPong(4, 2), 0.0f);
    EXPECT_FLOAT_EQ(math::pingPong(5, 2), 1.0f);

    EXPECT_FLOAT_EQ(math::moveTowards(0, 10, 3), 3.0f);
    EXPECT_FLOAT_EQ(math::moveTowards(0, -10, 3), -3.0f);
    EXPECT_FLOAT_EQ(math::moveTowards(9, 10, 3), 10.0f); // never past the target

    // Both zeros count as positive, so callers can multiply by the sign without losing the value.
    EXPECT_EQ(math::sign(0.0f), 1.0f);
    EXPECT_EQ(math::sign(-0.0f), 1.0f);
    EXPECT_EQ(math::sign(-2.0f), -1.0f);
    EXPECT_EQ(math::sign(3.0f), 1.0f);

    EXPECT_EQ(math::clamp(5, 0, 3), 3);
    EXPECT_EQ(math::clamp(-5, 0, 3), 0);
    EXPECT_FLOAT_EQ(math::clamp01(1.5f), 1.0f);
    EXPECT_FLOAT_EQ(math::clamp01(-0.5f), 0.0f);
}

TEST(MathScalar, ApproximatelyScalesWithMagnitude) {
    // 1 + 1e-7f is stored as the next float after 1, about 1.19e-7 away, so neighbours must
    // compare equal.
    EXPECT_TRUE(math::approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(math::approximately(1.0f, 1.00001f));
    // Near zero a purely relative tolerance would shrink to nothing, so a tiny absolute floor
    // applies: the smallest denormal passes and 1e-30 does not.
    EXPECT_TRUE(math::approximately(0.0f, 1e-45f));
    EXPECT_FALSE(math::approximately(0.0f, 1e-30f));
    // At one million a gap of 0.5 is accepted and 2 is refused, though the tolerance at 1 already
    // rejects 1e-5.
    EXPECT_TRUE(math::approximately(1e6f, 1e6f + 0.5f));
    EXPECT_FALSE(math::approximately(1e6f, 1e6f + 2.0f));
}

TEST(MathScalar, GammaConversions) {
    EXPECT_NEAR(math::gammaToLinear(0.5f), 0.214041f, 1e-5f);
    EXPECT_NEAR(math::linearToGamma(0.5f), 0.735357f, 1e-5f);
    // 0.001 and 0.04 lie on the straight part of the sRGB curve, which ends at 0.04045, and 0.2
    // and 0.7 on the power part, so the round trip covers both branches.
    for (float v : {0.0f, 0.001f, 0.04f, 0.2f, 0.7f, 1.0f})
        EXPECT_NEAR(math::linearToGamma(math::gammaToLinear(v)), v, 1e-5f);
}

// --- smoothDamp ---

TEST(MathSmoothDamp, OneStepMatchesTheSpringFormula) {
    // omega = 2, x = 0.2, e = 1 / (1 + 0.2 + 0.0192 + 0.00188) = 0.8189471
    float velocity = 0.0f;
    // With change = 0 - 10 = -10, temp is (0 + 2 * -10) * 0.1 = -2. The output is 10 + (-10 - 2) *
    // e = 0.172634 and the new velocity (0 - 2 * -2) * e = 3.275788.
    const float out = math::smoothDamp(0.0f, 10.0f, velocity, 1.0f, math::INF, 0.1f);
    EXPECT_NEAR(out, 0.172634f, 1e-5f);
    EXPECT_NEAR(velocity, 3.275788f, 1e-5f);
}

TEST(MathSmoothDamp, ApproachesMonotonicallyWithoutOvershoot) {
    const float targets[] = {10.0f, -10.0f};
    for (float target : targets) {
        float current = 0.0f;
        float velocity = 0.0f;
        const float smoothTime = 0.3f;
        const float dt = 1.0f / 60.0f;
        float previousGap = std::fabs(target - current);
        for (int i = 0; i < 120; ++i) { // 2 s, several smooth times
            current = math::smoothDamp(current, target, velocity, smoothTime, math::INF, dt);
            const float gap = std::fabs(target - current);
            ASSERT_LE(gap, previousGap) << "step " << i;
            // Multiplying by the sign of the target folds the -10 run onto the +10 one, so a
            // single comparison catches overshoot in both directions.
            ASSERT_LE(current * math::sign(target), std::fabs(target)) << "overshoot at step " << i;
            previousGap = gap;
            if (i == 17) { // after ~one smooth time: about 60 % of the way (1 - 3e^-2)
                EXPECT_GT(std::fabs(current), 5.0f);
                EXPECT_LT(std::fabs(current), 7.0f);
            }
        }
        EXPECT_NEAR(current, target, 0.01f);
    }
}

TEST(MathSmoothDamp, SnapsToTargetInsteadOfPassingIt) {
    // Unchecked, this step would land near 6.76. The velocity must drop to zero along with the
    // snap, or the next call would start by pushing past the target again.
    float velocity = 100.0f; // far too fast: the next step would pass 1
    const float out = math::smoothDamp(0.0f, 1.0f, velocity, 0.5f, math::INF, 0.1f);
    EXPECT_EQ(out, 1.0f);
    EXPECT_EQ(velocity, 0.0f);
}

TEST(MathSmoothDamp, RespectsMaxSpeed) {
    const float maxSpeed = 5.0f;
    const float dt = 0.02f;
    float current = 0.0f;
    float velocity = 0.0f;
    for (int i = 0; i < 500; ++i) {
        const float before = current;
        current = math::smoothDamp(current, 100.0f, velocity, 0.5f, maxSpeed, dt);
        // The measured speed is the distance moved per step, not the reported velocity; the 1 %
        // leaves room for float rounding.
        ASSERT_LE((current - before) / dt, maxSpeed * 1.01f) << "step " << i;
    }
    // After 10 s the spring runs at (close to) the cap, far from the target.
    EXPECT_GT(velocity, 0.95f * maxSpeed);
    EXPECT_LE(velocity, maxSpeed * 1.01f);
    // 500 steps of 0.02 s at 5 units per second can cover at most 50, half the way to the target.
    EXPECT_LT(current, 50.0f);
}

TEST(MathSmoothDamp, DegenerateTimesStayFinite) {
    float velocity = 2.0f;
    // A zero step changes nothing (and must not divide by it).
    EXPECT_EQ(math::smoothDamp(3.0f, 10.0f, velocity, 0.3f, math::INF, 0.0f), 3.0f);
    // The caller's velocity has to survive a paused frame, or motion would restart from rest
    // afterwards.
    EXPECT_EQ(velocity, 2.0f);
    velocity = 0.0f;
    EXPECT_EQ(math::smoothDamp(10.0f, 10.0f, velocity, 0.3f, math::INF, 0.0f), 10.0f);
    EXPECT_FALSE(std::isnan(velocity));
    // A zero smooth time is floored: nearly there in one step, no NaN.
    velocity = 0.0f;
    const float out = math::smoothDamp(0.0f, 10.0f, velocity, 0.0f, math::INF, 0.02f);
    EXPECT_NEAR(out, 10.0f, 1e-3f);
    EXPECT_TRUE(std::isfinite(velocity));
}

TEST(MathSmoothDamp, AngleTakesTheShortWayRound) {
    float current = 350.0f;
    float velocity = 0.0f;
    for (int i = 0; i < 200; ++i) {
        // The angle runs on past 360 instead of wrapping, ending at 370 for a target of 10. That
        // is what lets the next line demand a value that never falls.
        const float next = math::smoothDampAngle(current, 10.0f, velocity, 0.2f, math::INF, 0.02f);
        ASSERT_GE(next, current) << "moved the long way at step " << i;
        current = next;
    }
    EXPECT_NEAR(current, 370.0f, 0.01f);
}

// The cap applies to the length of the whole move, not to each component, so the check uses the
// distance between successive points. 300 steps of 0.02 s make 6 s, or 24 smooth times, which is
// ample for the 1e-3 tolerance.
TEST(MathSmoothDamp, VectorFormConvergesAndCapsSpeed) {
    const Vec3 target{3, -4, 12}; // distance 13
    Vec3 current;
    Vec3 velocity;
    float previous = Vec3::distance(current, target);
    for (int i = 0; i < 300; ++i) {
        const Vec3 before = current;
        current = math::smoothDamp(current, target, velocity, 0.25f, 20.0f, 0.02f);
        const float d = Vec3::distance(current, target);
        ASSERT_LE(d, previous) << "step " << i;
        ASSERT_LE(Vec3::distance(before, current) / 0.02f, 20.0f * 1.01f) << "step " << i;
        previous = d;
    }
    EXPECT_LT(previous, 1e-3f);

    Vec2 c2;
    Vec2 v2;
    // Both the position and v2 are carried from call to call; a velocity reset each step would
    // lose the spring's state.
    for (int i = 0; i < 300; ++i) c2 = math::smoothDamp(c2, Vec2(1, 1), v2, 0.25f, math::INF, 0.02f);
    EXPECT_NEAR(c2.x, 1.0f, 1e-3f);
    EXPECT_NEAR(c2.y, 1.0f, 1e-3f);
}

} // namespace
