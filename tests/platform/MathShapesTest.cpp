// Colour, bounds, rays, the seeded generator and noise.

#include "platform/math/Math.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <vector>

using namespace platform;

namespace {

// Each component is compared by itself, so a failure names the axis. The tolerance is absolute.
void expectNear(const Vec3& actual, const Vec3& expected, float eps = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// --- Color ---

struct HsvCase {
    Color rgb;
    // Hue is a fraction of a full turn, not degrees, which is why the table divides by 360.
    float h, s, v;
};

TEST(MathColor, HsvKnownValuesAndRoundTrip) {
    // For the last row the maximum is 0.4 and the spread 0.2, so saturation is 0.2 / 0.4 = 0.5.
    // Green leads, so hue is 120 + 60 * (0.3 - 0.2) / 0.2 = 150 degrees. Greys and black have no
    // hue and black no saturation; they report 0 instead of dividing by zero.
    const HsvCase cases[] = {
        {Color::red(), 0.0f, 1, 1},
        {Color::green(), 1.0f / 3.0f, 1, 1},
        {Color::blue(), 2.0f / 3.0f, 1, 1},
        {Color(1, 0.5f, 0), 30.0f / 360.0f, 1, 1},
        {Color(1, 0, 0.5f), 330.0f / 360.0f, 1, 1}, // hue just below red wraps, never negative
        {Color(0.5f, 0.5f, 0.5f), 0, 0, 0.5f},
        {Color::black(), 0, 0, 0},
        {Color(0.2f, 0.4f, 0.3f), 150.0f / 360.0f, 0.5f, 0.4f},
    };
    for (const HsvCase& c : cases) {
        // -1 matches no expected value, so an output left unwritten fails the checks below.
        float h = -1, s = -1, v = -1;
        Color::rgbToHsv(c.rgb, h, s, v);
        EXPECT_NEAR(h, c.h, 1e-5f) << c.rgb.r << " " << c.rgb.g << " " << c.rgb.b;
        EXPECT_NEAR(s, c.s, 1e-5f);
        EXPECT_NEAR(v, c.v, 1e-5f);
        const Color back = Color::hsvToRgb(h, s, v);
        EXPECT_NEAR(back.r, c.rgb.r, 1e-5f);
        EXPECT_NEAR(back.g, c.rgb.g, 1e-5f);
        EXPECT_NEAR(back.b, c.rgb.b, 1e-5f);
        EXPECT_EQ(back.a, 1.0f);
    }
}

TEST(MathColor, HsvToRgbWrapsHueAndClampsWithoutHdr) {
    // A hue of 1 is a whole turn and must equal hue 0 exactly, with no gap at the seam.
    const Color wrapped = Color::hsvToRgb(1.0f, 1, 1);
    EXPECT_EQ(wrapped, Color::red());
    const Color fromNegative = Color::hsvToRgb(-2.0f / 3.0f, 1, 1); // same as 1/3
    EXPECT_NEAR(fromNegative.g, 1.0f, 1e-5f);
    EXPECT_NEAR(fromNegative.r, 0.0f, 1e-5f);
    // The last argument permits values above 1. Without it v = 2 is cut to 1 and the grey becomes
    // white.
    EXPECT_EQ(Color::hsvToRgb(0.0f, 0.0f, 2.0f, true), Color(2, 2, 2));
    EXPECT_EQ(Color::hsvToRgb(0.0f, 0.0f, 2.0f, false), Color::white());
    EXPECT_EQ(Color::hsvToRgb(0.5f, 1.0f, 3.0f, false), Color::cyan());
}

TEST(MathColor, ArithmeticAndLerp) {
    // Alpha goes through the same arithmetic as the other channels.
    EXPECT_EQ(Color(0.5f, 0.5f, 0.5f, 1) * Color(1, 0, 0.5f, 0.5f), Color(0.5f, 0, 0.25f, 0.5f));
    EXPECT_EQ(Color(1, 1, 1, 1) * 0.5f, Color(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(2.0f * Color(0.25f, 0, 0, 0.5f), Color(0.5f, 0, 0, 1));
    EXPECT_EQ(Color::white() - Color::red(), Color(0, 1, 1, 0));
    // Sums are not clamped, so alpha reaches 1 + 1 = 2. The subtraction above likewise leaves
    // alpha at 0.
    EXPECT_EQ(Color::red() + Color::green(), Color(1, 1, 0, 2));
    EXPECT_EQ(Color::lerp(Color::black(), Color::white(), 0.5f), Color(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(Color::lerp(Color::black(), Color::white(), 4.0f), Color::white());
    EXPECT_EQ(Color::clear().a, 0.0f);
    EXPECT_EQ(Color(0.1f, 0.2f, 0.3f).a, 1.0f);
    EXPECT_NE(Color::red(), Color::red().withAlpha(0.5f));
}

// --- Bounds and Ray ---

TEST(MathBounds, CentreSizeAndMinMax) {
    // The constructor takes the full size but stores half of it: size (2, 4, 6) becomes extents
    // (1, 2, 3), and min is center - extents = 0.
    Bounds b(Vec3(1, 2, 3), Vec3(2, 4, 6));
    EXPECT_EQ(b.extents, Vec3(1, 2, 3));
    EXPECT_EQ(b.min(), Vec3(0, 0, 0));
    EXPECT_EQ(b.max(), Vec3(2, 4, 6));
    EXPECT_EQ(b.size(), Vec3(2, 4, 6));
    b.setMinMax(Vec3(-1, -1, -1), Vec3(3, 1, 1));
    EXPECT_EQ(b.center, Vec3(1, 0, 0));
    EXPECT_EQ(b.extents, Vec3(2, 1, 1));
    // Half of the amount goes to each side: extents x grows from 2 to 3, so size x goes from 4 to
    // 6.
    b.expand(2);
    EXPECT_EQ(b.size(), Vec3(6, 4, 4)); // size grows by the amount, not the half-size
    EXPECT_EQ(Bounds().size(), Vec3::zero());
}

TEST(MathBounds, EncapsulateGrowsJustEnough) {
    Bounds b(Vec3(1, 2, 3), Vec3(2, 4, 6)); // 0..2, 0..4, 0..6
    // Only the sides that the point lies beyond move: max x goes to 5 and min y to -1, while z = 0
    // is already on the border.
    b.encapsulate(Vec3(5, -1, 0));
    EXPECT_EQ(b.min(), Vec3(0, -1, 0));
    EXPECT_EQ(b.max(), Vec3(5, 4, 6));
    b.encapsulate(Vec3(1, 1, 1)); // already inside
    EXPECT_EQ(b.min(), Vec3(0, -1, 0));
    EXPECT_EQ(b.max(), Vec3(5, 4, 6));
    // The added box spans -1..1, 9..11 and -1..1, so it widens min x, min z and max y and leaves
    // the other three sides alone.
    b.encapsulate(Bounds(Vec3(0, 10, 0), Vec3(2, 2, 2)));
    EXPECT_EQ(b.min(), Vec3(-1, -1, -1));
    EXPECT_EQ(b.max(), Vec3(5, 11, 6));

    // From an empty box at the origin the origin stays included.
    Bounds fromZero;
    fromZero.encapsulate(Vec3(2, 2, 2));
    EXPECT_EQ(fromZero.min(), Vec3::zero());
    EXPECT_EQ(fromZero.max(), Vec3(2, 2, 2));
}

TEST(MathBounds, ContainsClosestPointAndDistance) {
    const Bounds b(Vec3(1, 2, 3), Vec3(2, 4, 6)); // 0..2, 0..4, 0..6
    struct Case {
        Vec3 point;
        bool inside;
        Vec3 closest;
        float sqrDistance;
    };
    // The closest point clamps each coordinate to the box: (10, 2, 3) becomes (2, 2, 3), and the
    // squared distance is 8 * 8 = 64. Inside or on the surface the point is its own closest point
    // and the distance is 0.
    const Case cases[] = {
        {{1, 1, 1}, true, {1, 1, 1}, 0},
        {{2, 4, 6}, true, {2, 4, 6}, 0}, // on the corner: inclusive
        {{0, 2, 3}, true, {0, 2, 3}, 0},
        {{10, 2, 3}, false, {2, 2, 3}, 64},
        {{-1, -1, -1}, false, {0, 0, 0}, 3},
        {{1, 2, 6.001f}, false, {1, 2, 6}, 1e-6f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(b.contains(c.point), c.inside) << c.point.x << " " << c.point.y << " " << c.point.z;
        expectNear(b.closestPoint(c.point), c.closest);
        EXPECT_NEAR(b.sqrDistance(c.point), c.sqrDistance, 1e-6f);
    }
}

TEST(MathBounds, Intersects) {
    const Bounds a(Vec3(0, 0, 0), Vec3(2, 2, 2)); // -1..1
    EXPECT_TRUE(a.intersects(Bounds(Vec3(1.5f, 0, 0), Vec3(2, 2, 2))));
    EXPECT_TRUE(a.intersects(Bounds(Vec3(2, 0, 0), Vec3(2, 2, 2)))); // touching faces
    // This box starts at x = 1.01, just past the face at 1, so contact is judged without a
    // tolerance.
    EXPECT_FALSE(a.intersects(Bounds(Vec3(2.01f, 0, 0), Vec3(2, 2, 2))));
    EXPECT_FALSE(a.intersects(Bounds(Vec3(0, 0, -3), Vec3(2, 2, 2))));
    EXPECT_TRUE(a.intersects(Bounds(Vec3(0, 0, 0), Vec3(0.1f, 0.1f, 0.1f)))); // inside
    // Neither box's corners need lie in the other for the test to hold both ways round;
    // containment counts as overlap from either side.
    EXPECT_TRUE(Bounds(Vec3(0, 0, 0), Vec3(0.1f, 0.1f, 0.1f)).intersects(a));
    // One separated axis is enough to refuse: x runs from 1.25 to 1.75, clear of a's face at 1.
    EXPECT_FALSE(a.intersects(Bounds(Vec3(1.5f, 1.5f, 0), Vec3(0.5f, 2, 2)))); // overlaps in y only
}

TEST(MathBounds, RayHits) {
    const Bounds b(Vec3(1, 1, 1), Vec3(2, 2, 2)); // 0..2
    float d = -1;
    // Ray normalises the direction, so d is a true distance of 5 rather than 5 / 3 in units of the
    // vector passed in.
    EXPECT_TRUE(b.intersectRay(Ray(Vec3(-5, 1, 1), Vec3(3, 0, 0)), d));
    EXPECT_NEAR(d, 5.0f, 1e-5f);
    EXPECT_TRUE(b.intersectRay(Ray(Vec3(1, 1, 1), Vec3::up()), d));
    EXPECT_EQ(d, 0.0f); // starting inside
    EXPECT_FALSE(b.intersectRay(Ray(Vec3(-5, 1, 1), Vec3::left()))); // box behind
    // The direction has no y part, so y stays at 3, outside 0..2, and no distance along the ray
    // can bring it in.
    EXPECT_FALSE(b.intersectRay(Ray(Vec3(-5, 3, 1), Vec3::right()))); // parallel, outside the slab
    // The ray enters exactly through the corner (0, 0, 0), where all three slabs begin at the same
    // distance, sqrt(3).
    EXPECT_TRUE(b.intersectRay(Ray(Vec3(-1, -1, -1), Vec3(1, 1, 1)), d));
    EXPECT_NEAR(d, std::sqrt(3.0f), 1e-5f);
}

TEST(MathRay, NormalisesDirection) {
    const Ray r(Vec3(1, 0, 0), Vec3(0, 0, 5));
    EXPECT_EQ(r.direction, Vec3::forward());
    // The unit direction makes the argument of getPoint a distance: 1 stays in x and 3 is
    // travelled along z.
    EXPECT_EQ(r.getPoint(3), Vec3(1, 0, 3));
    EXPECT_EQ(Ray().direction, Vec3::forward());
}

// --- Random ---

TEST(MathRandom, SameSeedSameSequenceOnEveryMachine) {
    // xorshift128 from the seed; these values are fixed for all platforms.
    Random a(1);
    // Changing the seeding or the order of the generator's steps changes these numbers, and with
    // them everything derived from a stored seed.
    EXPECT_EQ(a.nextUInt(), 3690984874u);
    EXPECT_EQ(a.nextUInt(), 2346916618u);
    EXPECT_EQ(a.nextUInt(), 2899782266u);
    Random b(12345);
    EXPECT_EQ(b.nextUInt(), 692788716u);

    Random x(42), y(42), z(43);
    // Different seeds may agree on a single draw by chance, so only one difference in the 100 is
    // required.
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const float vx = x.value();
        ASSERT_EQ(vx, y.value());
        differs |= vx != z.value();
    }
    EXPECT_TRUE(differs);

    // seed() restarts the sequence.
    Random r(9);
    const float first = r.value();
    // A second draw moves the state further on, so the match below can only come from the reseed.
    r.value();
    r.seed(9);
    EXPECT_EQ(r.value(), first);
    // Zero is a usable seed (the state must never be all zero).
    Random zero(0);
    std::set<uint32_t> seen;
    // A xorshift state of all zeros would return 0 forever and leave a single entry in the set.
    for (int i = 0; i < 10; ++i) seen.insert(zero.nextUInt());
    EXPECT_GT(seen.size(), 5u);
}

TEST(MathRandom, RangesStayInsideTheirBounds) {
    Random rng(3);
    std::set<int> hit;
    for (int i = 0; i < 2000; ++i) {
        const float v = rng.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        // Float ranges include both ends, while the int overload below excludes its upper one.
        const float f = rng.range(-2.5f, 7.0f);
        ASSERT_GE(f, -2.5f);
        ASSERT_LE(f, 7.0f);
        const int n = rng.range(-2, 2);
        ASSERT_GE(n, -2);
        ASSERT_LT(n, 2);
        // -2..1 holds four integers, and the set must end up with exactly those, so no value is
        // out of reach.
        hit.insert(n);
        const int wide = rng.range(INT_MIN, INT_MAX); // span exceeds int: must not overflow
        ASSERT_LT(wide, INT_MAX);
    }
    EXPECT_EQ(hit.size(), 4u);
    EXPECT_EQ(rng.range(5, 5), 5);
    // An empty or reversed int range returns its first argument.
    EXPECT_EQ(rng.range(5, 1), 5);
    EXPECT_EQ(rng.range(3.0f, 3.0f), 3.0f);
}

TEST(MathRandom, ShapeSamplers) {
    Random rng(11);
    Vec3 mean;
    // The mean of n random unit vectors is about 1 / sqrt(n) long, here 0.016, so the 0.05 limit
    // leaves about three times that. The fixed seed keeps the outcome the same on each run.
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        ASSERT_LE(rng.insideUnitSphere().sqrMagnitude(), 1.0f);
        ASSERT_LE(rng.insideUnitCircle().sqrMagnitude(), 1.0f);
        const Vec3 d = rng.onUnitSphere();
        ASSERT_NEAR(d.magnitude(), 1.0f, 1e-5f);
        mean += d;
        const Quat q = rng.rotation();
        ASSERT_NEAR(Quat::dot(q, q), 1.0f, 1e-5f);
    }
    mean /= static_cast<float>(n);
    // Uniform directions average out (a corner-biased sampler would not).
    EXPECT_LT(mean.magnitude(), 0.05f);
}

// --- Noise ---

TEST(MathNoise, DeterministicBoundedAndSmooth) {
    EXPECT_EQ(perlinNoise(3.7f, -1.2f), perlinNoise(3.7f, -1.2f));
    EXPECT_FLOAT_EQ(perlinNoise(4.0f, -7.0f), 0.5f); // zero on the lattice
    float lo = 1, hi = 0;
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 200; ++j) {
            // The uneven steps of 0.173 and 0.191 spread the samples across the cells instead of
            // hitting lattice points, and the grid crosses from negative to positive coordinates.
            const float x = -20.0f + i * 0.173f;
            const float y = -20.0f + j * 0.191f;
            const float v = perlinNoise(x, y);
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
            // Continuous: a small step changes the value a little (slope bound ~ a few per unit).
            ASSERT_LT(std::fabs(perlinNoise(x + 1e-3f, y) - v), 5e-3f) << x << " " << y;
            // 5e-3 over a step of 1e-3 allows a slope of 5 per unit; a seam between neighbouring
            // cells would show up as a larger jump.
            ASSERT_LT(std::fabs(perlinNoise(x, y + 1e-3f) - v), 5e-3f) << x << " " << y;
            lo = std::fmin(lo, v);
            hi = std::fmax(hi, v);
        }
    EXPECT_LT(lo, 0.3f); // it actually varies
    EXPECT_GT(hi, 0.7f);
    // NaN belongs to no cell, so the middle value is returned instead of passing it on.
    EXPECT_EQ(perlinNoise(NAN, 1.0f), 0.5f);
    // 1e10 does not fit in an int, so the cell index cannot come from a plain cast.
    const float far = perlinNoise(1e10f, -1e10f);
    EXPECT_GE(far, 0.0f);
    EXPECT_LE(far, 1.0f);
}

} // namespace
