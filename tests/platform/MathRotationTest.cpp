// Quaternion rotations (euler order, look/from-to, interpolation) and Mat4.

#include "platform/base/Log.h"
#include "platform/math/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using namespace platform;

namespace {

// Checks Quat and Mat4 by what they do to vectors and by the angle between rotations, with direct
// component checks where sign or layout matters. expectNear compares vectors component by
// component, while the sameRotation helper accepts either sign of a quaternion. The conventions
// they hold to are degrees, x right, y up, z forward, and the right operand of a product applied
// first. Degenerate input such as zero vectors, opposite directions and singular matrices must
// give a defined result instead of NaN.
void expectNear(const Vec3& actual, const Vec3& expected, float eps = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// Same rotation regardless of the quaternion's sign, to about 0.01 degrees.
::testing::AssertionResult sameRotation(const Quat& a, const Quat& b) {
    const float deg = Quat::angle(a, b);
    // A NaN angle fails this comparison too, so it is reported as a difference and does not slip
    // through.
    if (deg < 0.01f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rotations differ by " << deg << " degrees: (" << a.x << ", " << a.y
                                         << ", " << a.z << ", " << a.w << ") vs (" << b.x << ", " << b.y << ", "
                                         << b.z << ", " << b.w << ")";
}

struct EulerCase {
    Vec3 euler;    // degrees
    Vec3 input;    // vector rotated
    Vec3 expected; // where it ends up
};

// GoogleTest finds this operator through the namespace of EulerCase and uses it to print the
// parameter of a failing case.
std::ostream& operator<<(std::ostream& os, const EulerCase& c) {
    return os << "euler(" << c.euler.x << ", " << c.euler.y << ", " << c.euler.z << ") * (" << c.input.x << ", "
              << c.input.y << ", " << c.input.z << ")";
}

class MathQuatEulerTest : public ::testing::TestWithParam<EulerCase> {};

TEST_P(MathQuatEulerTest, RotatesAxesAsExpected) {
    const EulerCase c = GetParam();
    expectNear(Quat::euler(c.euler) * c.input, c.expected);
}

// Quarter turns keep every result on an axis, so a wrong order or sign is plain to see. For {90,
// 0, 90} on right, z turns right to up, then x turns up to forward.
INSTANTIATE_TEST_SUITE_P(
    Math, MathQuatEulerTest,
    ::testing::Values(
        // Single axes: pitch down, yaw right, roll.
        EulerCase{{90, 0, 0}, Vec3::forward(), Vec3::down()}, EulerCase{{-90, 0, 0}, Vec3::forward(), Vec3::up()},
        EulerCase{{90, 0, 0}, Vec3::up(), Vec3::forward()}, EulerCase{{0, 90, 0}, Vec3::forward(), Vec3::right()},
        EulerCase{{0, 90, 0}, Vec3::right(), Vec3::back()}, EulerCase{{0, 180, 0}, Vec3::forward(), Vec3::back()},
        EulerCase{{0, 0, 90}, Vec3::right(), Vec3::up()}, EulerCase{{0, 0, 90}, Vec3::up(), Vec3::left()},
        // Combined: z applies first, then x, then y. The reverse order gives the commented result.
        EulerCase{{90, 90, 0}, Vec3::forward(), Vec3::down()},  // y first: right
        EulerCase{{0, 90, 90}, Vec3::right(), Vec3::up()},      // y first: back
        EulerCase{{90, 0, 90}, Vec3::right(), Vec3::forward()}, // x first: up
        EulerCase{{0, 360, 0}, Vec3::forward(), Vec3::forward()}));

TEST(MathQuat, EulerEqualsYawTimesPitchTimesRoll) {
    const Quat built = Quat::angleAxis(45, Vec3::up()) * Quat::angleAxis(30, Vec3::right()) *
                       Quat::angleAxis(60, Vec3::forward());
    const Quat q = Quat::euler(30, 45, 60);
    // Comparing components also fixes the sign of the quaternion, which the sameRotation helper
    // would let pass.
    EXPECT_NEAR(q.x, built.x, 1e-6f);
    EXPECT_NEAR(q.y, built.y, 1e-6f);
    EXPECT_NEAR(q.z, built.z, 1e-6f);
    EXPECT_NEAR(q.w, built.w, 1e-6f);
    EXPECT_TRUE(q == built);
    EXPECT_TRUE(Quat::euler(Vec3(30, 45, 60)) == q);
}

struct EulerReadBack {
    Vec3 in;
    Vec3 expected; // each in [0, 360)
};

TEST(MathQuat, EulerAnglesReadBackInZeroTo360) {
    // Angles wrap by 360: 400 reads back as 40 and -45 as 315. At pitch 90 only yaw minus roll is
    // left, 30 - 20 = 10; at -90 it is yaw plus roll, 30 + 20 = 50.
    const EulerReadBack cases[] = {
        {{-90, 0, 0}, {270, 0, 0}},      {{10, 20, 30}, {10, 20, 30}},     {{-10, -20, -30}, {350, 340, 330}},
        {{0, 370, 0}, {0, 10, 0}},       {{45, 400, -45}, {45, 40, 315}},  {{0, 0, 0}, {0, 0, 0}},
        {{0, -0.001f, 0}, {0, 359.999f, 0}},
        {{0, 180, 0}, {0, 180, 0}},
        {{180, 0, 0}, {0, 180, 180}}, // pitch past vertical reads back as a flip
        // Straight up or down: roll folds into yaw.
        {{90, 30, 20}, {90, 10, 0}},     {{-90, 30, 20}, {270, 50, 0}},
    };
    for (const EulerReadBack& c : cases) {
        const Quat q = Quat::euler(c.in);
        const Vec3 e = q.eulerAngles();
        expectNear(e, c.expected, 2e-3f);
        // The angles may differ from those put in, as with the flip, but they must still build the
        // same rotation.
        EXPECT_TRUE(sameRotation(Quat::euler(e), q)) << c.in.x << " " << c.in.y << " " << c.in.z;
    }
}

TEST(MathQuat, EulerAnglesRoundTripForRandomRotations) {
    // The fixed seed makes a failing sample number repeatable.
    Random rng(7);
    for (int i = 0; i < 500; ++i) {
        const Quat q = rng.rotation();
        const Vec3 e = q.eulerAngles();
        for (int k = 0; k < 3; ++k) {
            ASSERT_GE(e[k], 0.0f);
            // The upper end is open: adding 360 to a tiny negative angle such as -1e-6 rounds to
            // exactly 360 in float, which has to come back as 0.
            ASSERT_LT(e[k], 360.0f);
        }
        ASSERT_TRUE(sameRotation(Quat::euler(e), q)) << "sample " << i;
    }
}

TEST(MathQuat, AngleAxisRoundTrip) {
    float deg = 0;
    Vec3 axis;
    // The axis has length 2, so this also checks that angleAxis normalizes it and that a unit axis
    // comes back.
    Quat::angleAxis(90, Vec3(0, 2, 0)).toAngleAxis(deg, axis);
    EXPECT_NEAR(deg, 90.0f, 1e-3f);
    expectNear(axis, Vec3::up());

    Quat::angleAxis(-30, Vec3::right()).toAngleAxis(deg, axis);
    // -30 about right is the same turn as 30 about left, so the effect on a vector is compared and
    // not the pair itself.
    expectNear(Quat::angleAxis(deg, axis) * Vec3::up(), Quat::angleAxis(-30, Vec3::right()) * Vec3::up());

    Quat::identity().toAngleAxis(deg, axis);
    EXPECT_EQ(deg, 0.0f);
    // A turn of zero has no axis of its own; right is the fixed answer.
    EXPECT_EQ(axis, Vec3::right());

    EXPECT_TRUE(Quat::angleAxis(45, Vec3::zero()).identical(Quat::identity()));
}

TEST(MathQuat, LookRotation) {
    EXPECT_TRUE(sameRotation(Quat::lookRotation(Vec3::forward()), Quat::identity()));
    EXPECT_TRUE(sameRotation(Quat::lookRotation(Vec3::right()), Quat::euler(0, 90, 0)));
    EXPECT_TRUE(sameRotation(Quat::lookRotation(Vec3(1, 0, 1)), Quat::euler(0, 45, 0)));
    // The direction points 45 degrees below the horizon, and positive pitch turns forward
    // downwards.
    EXPECT_TRUE(sameRotation(Quat::lookRotation(Vec3(0, -1, 1)), Quat::euler(45, 0, 0)));
    // Up need not be perpendicular: only its part across forward counts.
    EXPECT_TRUE(sameRotation(Quat::lookRotation(Vec3::forward(), Vec3(0, 1, 1)), Quat::identity()));

    const Quat rolled = Quat::lookRotation(Vec3::forward(), Vec3::right());
    expectNear(rolled * Vec3::forward(), Vec3::forward());
    expectNear(rolled * Vec3::up(), Vec3::right());
    // A roll of 90 takes up to left, so taking up to right is -90, which reads back as 270.
    expectNear(rolled.eulerAngles(), Vec3(0, 0, 270), 1e-3f);

    // Forward along up: any roll, but forward must still land on the direction.
    expectNear(Quat::lookRotation(Vec3::up()) * Vec3::forward(), Vec3::up());
    expectNear(Quat::lookRotation(Vec3(0, -3, 0), Vec3::up()) * Vec3::forward(), Vec3::down());
    EXPECT_TRUE(Quat::lookRotation(Vec3::zero()).identical(Quat::identity()));
}

TEST(MathQuat, FromToRotation) {
    EXPECT_TRUE(sameRotation(Quat::fromToRotation(Vec3::forward(), Vec3::right()), Quat::euler(0, 90, 0)));
    EXPECT_TRUE(sameRotation(Quat::fromToRotation(Vec3::up(), Vec3::up()), Quat::identity()));
    // Only the directions count: the lengths 5 and 3 must not affect the turn.
    expectNear(Quat::fromToRotation(Vec3(0, 0, 5), Vec3(0, 3, 0)) * Vec3::forward(), Vec3::up());
    // Opposite directions pick some perpendicular axis, but must still map from onto to.
    expectNear(Quat::fromToRotation(Vec3::forward(), Vec3::back()) * Vec3::forward(), Vec3::back());
    // Opposite vectors have a zero cross product and so give no axis. Several axes are tried
    // because a fallback built on one fixed helper axis would fail for input lying along it.
    expectNear(Quat::fromToRotation(Vec3::right(), Vec3::left()) * Vec3::right(), Vec3::left());
    expectNear(Quat::fromToRotation(Vec3::up(), Vec3::down()) * Vec3::up(), Vec3::down());
    // A rotation keeps length, so q * from can equal to only if both have the same length.
    const Vec3 from = Vec3(1, 2, 3).normalized();
    const Vec3 to = Vec3(-2, 0.5f, 1).normalized();
    const Quat q = Quat::fromToRotation(from, to);
    expectNear(q * from, to);
    EXPECT_NEAR(Quat::angle(Quat::identity(), q), Vec3::angle(from, to), 1e-3f); // the shortest turn
    EXPECT_TRUE(Quat::fromToRotation(Vec3::zero(), Vec3::up()).identical(Quat::identity()));
}

TEST(MathQuat, SlerpAndLerp) {
    const Quat a = Quat::identity();
    const Quat b = Quat::euler(0, 90, 0);
    EXPECT_TRUE(sameRotation(Quat::slerp(a, b, 0.5f), Quat::euler(0, 45, 0)));
    EXPECT_TRUE(sameRotation(Quat::slerp(a, b, 0.25f), Quat::euler(0, 22.5f, 0)));
    EXPECT_TRUE(sameRotation(Quat::slerp(a, b, 2.0f), b)); // clamped
    EXPECT_TRUE(sameRotation(Quat::slerp(a, b, -1.0f), a));
    // Without the clamp, t = 2 carries the same turn on to twice its angle.
    EXPECT_TRUE(sameRotation(Quat::slerpUnclamped(a, b, 2.0f), Quat::euler(0, 180, 0)));
    EXPECT_TRUE(sameRotation(Quat::lerp(a, b, 0.5f), Quat::euler(0, 45, 0)));
    // lerp has to normalize its blend: the plain mix of these two at 0.3 has a squared length of
    // only about 0.877.
    EXPECT_NEAR(Quat::dot(Quat::lerp(a, b, 0.3f), Quat::lerp(a, b, 0.3f)), 1.0f, 1e-5f);

    // Shortest path: 10 -> 350 passes through 0, not 180, whatever the sign of b.
    const Quat from = Quat::euler(0, 10, 0);
    const Quat to = Quat::euler(0, 350, 0);
    EXPECT_TRUE(sameRotation(Quat::slerp(from, to, 0.5f), Quat::identity()));
    // Negating all four parts leaves the rotation unchanged but flips the sign of its dot product
    // with from. Testing both signs makes sure the interpolation flips an input where needed to
    // stay on the short way.
    const Quat negTo{-to.x, -to.y, -to.z, -to.w};
    EXPECT_TRUE(sameRotation(Quat::slerp(from, negTo, 0.5f), Quat::identity()));
    EXPECT_TRUE(sameRotation(Quat::lerp(from, negTo, 0.5f), Quat::identity()));
    // Nearly equal inputs take the linear branch without producing NaN.
    const Quat near = Quat::slerp(from, Quat::euler(0, 10.001f, 0), 0.5f);
    EXPECT_FALSE(std::isnan(near.w));
    EXPECT_TRUE(sameRotation(near, from));
}

TEST(MathQuat, RotateTowardsAndAngle) {
    const Quat a = Quat::identity();
    const Quat b = Quat::euler(0, 90, 0);
    EXPECT_TRUE(sameRotation(Quat::rotateTowards(a, b, 30), Quat::euler(0, 30, 0)));
    EXPECT_TRUE(sameRotation(Quat::rotateTowards(a, b, 120), b)); // never past the target
    // With equal inputs the remaining angle is zero, so a step taken as a fraction of it would
    // divide by zero.
    EXPECT_TRUE(sameRotation(Quat::rotateTowards(b, b, 5), b));

    EXPECT_NEAR(Quat::angle(a, b), 90.0f, 1e-3f);
    // The short way round counts: 20 degrees through 0, not 340.
    EXPECT_NEAR(Quat::angle(Quat::euler(0, 10, 0), Quat::euler(0, 350, 0)), 20.0f, 1e-3f);
    EXPECT_NEAR(Quat::angle(b, Quat{-b.x, -b.y, -b.z, -b.w}), 0.0f, 1e-3f);
    // Small angles stay accurate (acos(dot) would round them to 0 or noise).
    EXPECT_NEAR(Quat::angle(a, Quat::euler(0, 0.05f, 0)), 0.05f, 1e-3f);
}

TEST(MathQuat, CompositionInverseAndEquality) {
    const Quat pitch = Quat::euler(90, 0, 0);
    const Quat yaw = Quat::euler(0, 90, 0);
    // (a * b) applies b first.
    expectNear((pitch * yaw) * Vec3::forward(), Vec3::right());
    // Pitch acts first here and sends forward to down, which the yaw about the vertical leaves
    // alone. In the swapped product yaw gives right, which the pitch leaves alone.
    expectNear((yaw * pitch) * Vec3::forward(), Vec3::down());
    const Vec3 v{1, 2, 3};
    expectNear((pitch * yaw) * v, pitch * (yaw * v));

    const Quat q = Quat::euler(30, 45, 60);
    EXPECT_TRUE(q * Quat::inverse(q) == Quat::identity());
    expectNear(Quat::inverse(q) * (q * v), v);
    // Non-unit input: the inverse still undoes it as a rotation.
    const Quat scaled{q.x * 2, q.y * 2, q.z * 2, q.w * 2};
    // The inverse of a quaternion of length 2 may have another length as well, so only the
    // rotation is compared.
    EXPECT_TRUE(sameRotation(Quat::inverse(scaled) * q, Quat::identity()));

    EXPECT_TRUE(q == q);
    // The two have a dot product of about 0.99996, so the tolerance of == must be fine enough to
    // tell them apart.
    EXPECT_TRUE(q != Quat::euler(0, 1, 0) * q); // one degree apart
    const Quat negated{-q.x, -q.y, -q.z, -q.w};
    // == is sensitive to the sign, while Quat::sameRotation treats q and -q as equal.
    EXPECT_FALSE(q == negated);
    EXPECT_TRUE(Quat::sameRotation(q, negated));
    // Dividing by a length of zero would give NaN; identity is returned instead.
    EXPECT_TRUE(Quat(0, 0, 0, 0).normalized().identical(Quat::identity()));
}

// --- Mat4 ---

TEST(MathMat4, TrsTransformsPointsAndVectors) {
    const Vec3 pos{1, 2, 3};
    const Mat4 m = Mat4::trs(pos, Quat::euler(0, 90, 0), Vec3(2, 2, 2));
    // Scale, then rotation, then translation: (0, 0, 1) becomes (0, 0, 2), then (2, 0, 0), and
    // ends at (3, 2, 3).
    expectNear(m.multiplyPoint3x4(Vec3::forward()), pos + Vec3(2, 0, 0));
    expectNear(m.multiplyPoint(Vec3::forward()), pos + Vec3(2, 0, 0));
    expectNear(m.multiplyVector(Vec3::forward()), Vec3(2, 0, 0)); // no translation
    EXPECT_EQ(m.getPosition(), pos);
    EXPECT_EQ(m(0, 3), 1.0f); // column-major: translation in the last column
    // An element sits at column * 4 + row, so row 0 of column 3 is m[12].
    EXPECT_EQ(m.m[12], 1.0f);

    const Mat4 t = Mat4::trs(Vec3(0, 0, 0), Quat::euler(10, 20, 30), Vec3(1, 2, 3));
    expectNear(t.getScale(), Vec3(1, 2, 3));
    EXPECT_TRUE(sameRotation(t.getRotation(), Quat::euler(10, 20, 30)));
    EXPECT_TRUE(Mat4::trs(Vec3::zero(), Quat::identity(), Vec3::one()).isIdentity());
}

// trs takes the rotation of a quaternion of any length, without its length
// leaking into the matrix as a scale; a zero quaternion turns nothing.
TEST(MathMat4, TrsIgnoresTheQuaternionsLength) {
    const Quat unit = Quat::euler(30, 45, 60);
    const Vec3 pos{4, -2, 7}, scale{2, 0.5f, 3};
    const Mat4 expected = Mat4::trs(pos, unit, scale);
    // One length below and one above 1, since the usual matrix formula assumes a unit quaternion
    // and would distort in either case.
    for (const float length : {0.25f, 3.0f}) {
        const Quat q(unit.x * length, unit.y * length, unit.z * length, unit.w * length);
        const Mat4 m = Mat4::trs(pos, q, scale);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], expected.m[i], 1e-5f) << "length " << length << ", element " << i;
    }
    const Mat4 none = Mat4::trs(pos, Quat(0, 0, 0, 0), scale);
    const Mat4 unturned = Mat4::trs(pos, Quat::identity(), scale);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(none.m[i], unturned.m[i]) << "element " << i;
}

TEST(MathMat4, ProductAppliesRightOperandFirst) {
    const Mat4 move = Mat4::translate(Vec3(10, 0, 0));
    const Mat4 turn = Mat4::rotate(Quat::euler(0, 90, 0));
    // turn takes forward to (1, 0, 0), then move adds 10. In the other order move gives (10, 0,
    // 1), and the yaw sends x to -z and z to x, giving (1, 0, -10).
    expectNear((move * turn).multiplyPoint3x4(Vec3::forward()), Vec3(11, 0, 0));
    expectNear((turn * move).multiplyPoint3x4(Vec3::forward()), Vec3(1, 0, -10));
}

TEST(MathMat4, InverseUndoesTheTransform) {
    const Mat4 m = Mat4::trs(Vec3(4, -2, 7), Quat::euler(30, 45, 60), Vec3(2, 0.5f, 3));
    const Mat4 inv = m.inverse();
    const Mat4 product = m * inv;
    const Mat4 id = Mat4::identity();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], id.m[i], 1e-5f) << "element " << i;
    const Vec3 p{1, 2, 3};
    // The tolerance is wider because the rounding of two transforms and of the inverse adds up.
    expectNear(inv.multiplyPoint3x4(m.multiplyPoint3x4(p)), p, 1e-4f);

    // A projective matrix: w = z, so points divide by their depth.
    Mat4 proj = Mat4::identity();
    proj(3, 2) = 1.0f;
    proj(3, 3) = 0.0f;
    proj(2, 3) = -1.0f;
    // The third row gives z - 1 = 1 and the last gives w = 2, so (2, 4, 1) / 2 = (1, 2, 0.5).
    expectNear(proj.multiplyPoint(Vec3(2, 4, 2)), Vec3(1, 2, 0.5f));
    Mat4 projInv;
    // The last row is not 0, 0, 0, 1, so a shortcut that inverts only rotation, scale and
    // translation would fail here.
    ASSERT_TRUE(proj.tryInverse(projInv));
    const Mat4 pp = proj * projInv;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(pp.m[i], id.m[i], 1e-5f) << "element " << i;
}

TEST(MathMat4, SingularInverseIsReportedNotGarbage) {
    // A y scale of 0 flattens space onto a plane, so the determinant is 0 and the lost height
    // cannot be recovered.
    const Mat4 flat = Mat4::trs(Vec3(1, 2, 3), Quat::identity(), Vec3(1, 0, 1));
    Mat4 out;
    EXPECT_FALSE(flat.tryInverse(out));
    Log::setConsoleEnabled(false);
    // The capture starts after tryInverse, so the one warning counted comes from inverse(), which
    // falls back to identity.
    LogCapture log;
    EXPECT_TRUE(flat.inverse().isIdentity());
    // No fixture restores the console here. The check in between is an EXPECT, which doesn't
    // return early, so this line is still reached when it fails.
    Log::setConsoleEnabled(true);
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
    EXPECT_FLOAT_EQ(flat.determinant(), 0.0f);
}

} // namespace
