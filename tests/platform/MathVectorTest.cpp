// Vec2, Vec3 and Vec4 in the left-handed engine space.

#include "platform/math/Math.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Used where a square root or division may round; results made of small whole numbers are mostly
// compared exactly with EXPECT_EQ.
void expectNear(const Vec3& actual, const Vec3& expected, float eps = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

TEST(MathVec3, CrossFollowsTheLeftHandedAxes) {
    // The three lines follow the cycle right, up, forward; swapping the operands negates the
    // result, as the fourth shows. Parallel vectors give exactly zero.
    EXPECT_EQ(Vec3::cross(Vec3::right(), Vec3::up()), Vec3::forward());
    EXPECT_EQ(Vec3::cross(Vec3::up(), Vec3::forward()), Vec3::right());
    EXPECT_EQ(Vec3::cross(Vec3::forward(), Vec3::right()), Vec3::up());
    EXPECT_EQ(Vec3::cross(Vec3::up(), Vec3::right()), Vec3::back());
    EXPECT_EQ(Vec3::cross(Vec3(1, 2, 3), Vec3(2, 4, 6)), Vec3::zero());
}

TEST(MathVec3, AnglesSignedAndUnsigned) {
    struct Case {
        Vec3 from, to;
        float expected;
    };
    // The inputs need not be unit length: (5, 0, 0) and (2, 0, 0) are 0 degrees apart. The
    // opposite pair also guards the end of the arccosine's range.
    const Case unsignedCases[] = {
        {Vec3::right(), Vec3::up(), 90},   {Vec3::right(), Vec3::left(), 180}, {Vec3(1, 0, 0), Vec3(1, 1, 0), 45},
        {Vec3(5, 0, 0), Vec3(2, 0, 0), 0}, {Vec3::zero(), Vec3::up(), 0}, // no direction: 0, not NaN
    };
    for (const Case& c : unsignedCases) EXPECT_NEAR(Vec3::angle(c.from, c.to), c.expected, 1e-3f);

    // Turning forward to right about up is a positive (clockwise seen from above) yaw.
    EXPECT_NEAR(Vec3::signedAngle(Vec3::forward(), Vec3::right(), Vec3::up()), 90.0f, 1e-3f);
    EXPECT_NEAR(Vec3::signedAngle(Vec3::forward(), Vec3::left(), Vec3::up()), -90.0f, 1e-3f);
    // The sign depends on the axis: the same turn seen about down instead of up is negative.
    EXPECT_NEAR(Vec3::signedAngle(Vec3::forward(), Vec3::right(), Vec3::down()), -90.0f, 1e-3f);
}

TEST(MathVec3, LengthAndNormalisation) {
    const Vec3 v{3, 4, 0};
    EXPECT_FLOAT_EQ(v.magnitude(), 5.0f);
    EXPECT_FLOAT_EQ(v.sqrMagnitude(), 25.0f);
    expectNear(v.normalized(), Vec3(0.6f, 0.8f, 0));
    // A vector this short counts as having no direction and becomes zero, rather than being blown
    // up to unit length.
    EXPECT_EQ(Vec3(1e-6f, 0, 0).normalized(), Vec3::zero());
    Vec3 w{0, 0, -7};
    w.normalize();
    EXPECT_EQ(w, Vec3::back());
    EXPECT_FLOAT_EQ(Vec3::distance(Vec3(1, 1, 1), Vec3(1, 4, 5)), 5.0f);
}

TEST(MathVec3, ProjectionReflectionAndClamping) {
    // The axis need not be normalised: 10 / 25 * (0, 5, 0) = (0, 2, 0). Dividing by the axis's
    // squared length is also why a zero axis needs its own answer, tested next.
    expectNear(Vec3::project(Vec3(1, 2, 3), Vec3(0, 5, 0)), Vec3(0, 2, 0));
    EXPECT_EQ(Vec3::project(Vec3(1, 2, 3), Vec3::zero()), Vec3::zero());
    expectNear(Vec3::projectOnPlane(Vec3(1, 2, 3), Vec3::up()), Vec3(1, 0, 3));
    // v - 2 * dot(v, n) * n, with dot = -1, gives (1, -1 + 2, 0).
    expectNear(Vec3::reflect(Vec3(1, -1, 0), Vec3::up()), Vec3(1, 1, 0));
    expectNear(Vec3::clampMagnitude(Vec3(3, 4, 0), 2.5f), Vec3(1.5f, 2, 0));
    // A vector within the limit comes back untouched, so exact equality is right here.
    EXPECT_EQ(Vec3::clampMagnitude(Vec3(0.3f, 0.4f, 0), 2.5f), Vec3(0.3f, 0.4f, 0));
    expectNear(Vec3::moveTowards(Vec3::zero(), Vec3(10, 0, 0), 3), Vec3(3, 0, 0));
    // A step longer than the way left returns the target itself, not a point beyond it.
    EXPECT_EQ(Vec3::moveTowards(Vec3::zero(), Vec3(10, 0, 0), 20), Vec3(10, 0, 0));
}

TEST(MathVec3, InterpolationAndComponentWise) {
    const Vec3 a{0, 0, 0}, b{2, 4, 6};
    EXPECT_EQ(Vec3::lerp(a, b, 0.5f), Vec3(1, 2, 3));
    EXPECT_EQ(Vec3::lerp(a, b, 2.0f), b);
    EXPECT_EQ(Vec3::lerp(a, b, -1.0f), a);
    EXPECT_EQ(Vec3::lerpUnclamped(a, b, 2.0f), Vec3(4, 8, 12));
    EXPECT_EQ(Vec3::scale(Vec3(1, 2, 3), Vec3(4, 5, 6)), Vec3(4, 10, 18));
    EXPECT_EQ(Vec3::min(Vec3(1, 5, 3), Vec3(4, 2, 6)), Vec3(1, 2, 3));
    EXPECT_EQ(Vec3::max(Vec3(1, 5, 3), Vec3(4, 2, 6)), Vec3(4, 5, 6));
    EXPECT_FLOAT_EQ(Vec3::dot(Vec3(1, 2, 3), Vec3(4, 5, 6)), 32.0f);

    Vec3 v{1, 2, 3};
    // The index operator returns a reference, so writing through index 1 changes y.
    v[1] = 9;
    EXPECT_EQ(v, Vec3(1, 9, 3));
    EXPECT_EQ(2.0f * v, v * 2.0f);
    EXPECT_EQ(v / 2.0f, Vec3(0.5f, 4.5f, 1.5f));
    // Step by step: (2, 10, 4), then (2, 10, 0), then doubled to (4, 20, 0).
    v += Vec3(1, 1, 1);
    v -= Vec3(0, 0, 4);
    v *= 2;
    EXPECT_EQ(v, Vec3(4, 20, 0));
    // -0.0f and 0.0f compare equal, so the sign on the z part makes no difference.
    EXPECT_EQ(-v, Vec3(-4, -20, -0.0f));
    EXPECT_NE(v, Vec3(4, 20, 1e-7f)); // equality is exact
}

TEST(MathVec2, AnglesAndBasics) {
    EXPECT_NEAR(Vec2::angle(Vec2::right(), Vec2::up()), 90.0f, 1e-3f);
    // In 2D, turning from right to up, counter-clockwise with y upwards, is positive.
    EXPECT_NEAR(Vec2::signedAngle(Vec2::right(), Vec2::up()), 90.0f, 1e-3f);
    EXPECT_NEAR(Vec2::signedAngle(Vec2::up(), Vec2::right()), -90.0f, 1e-3f);
    EXPECT_FLOAT_EQ(Vec2(3, 4).magnitude(), 5.0f);
    EXPECT_EQ(Vec2(1e-6f, 0).normalized(), Vec2::zero());
    // t = 3 is clamped to 1, so the end point is returned.
    EXPECT_EQ(Vec2::lerp(Vec2(0, 0), Vec2(2, 2), 3.0f), Vec2(2, 2));
    EXPECT_FLOAT_EQ(Vec2::distance(Vec2(0, 0), Vec2(3, 4)), 5.0f);
    EXPECT_FLOAT_EQ(Vec2::dot(Vec2(1, 2), Vec2(3, 4)), 11.0f);
}

TEST(MathVec4, DotLerpAndMagnitude) {
    EXPECT_FLOAT_EQ(Vec4::dot(Vec4(1, 2, 3, 4), Vec4(5, 6, 7, 8)), 70.0f);
    EXPECT_EQ(Vec4::lerp(Vec4(0, 0, 0, 0), Vec4(2, 4, 6, 8), 0.5f), Vec4(1, 2, 3, 4));
    EXPECT_EQ(Vec4::lerp(Vec4(0, 0, 0, 0), Vec4(2, 4, 6, 8), 5.0f), Vec4(2, 4, 6, 8));
    // The w part counts like the others: sqrt(4) = 2.
    EXPECT_FLOAT_EQ(Vec4(1, 1, 1, 1).magnitude(), 2.0f);
    EXPECT_EQ(Vec4(Vec3(1, 2, 3), 1).xyz(), Vec3(1, 2, 3));
}

} // namespace
