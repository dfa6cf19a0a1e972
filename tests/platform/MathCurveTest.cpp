// Keyframed curve: Hermite evaluation, held ends, key management.

#include "platform/base/Log.h"
#include "platform/math/Curve.h"

#include <gtest/gtest.h>

#include <limits>

using namespace platform;

namespace {

// Checks curve evaluation against values worked out by hand, and key editing through returned
// indices, key contents and logged warnings. Evaluation cases list Sample pairs and hand them to
// expectSamples, which names the failing time. Keys are written as time, value, in tangent, out
// tangent. The fixture mutes the console so that expected warnings don't clutter the output, while
// LogCapture still counts them.
struct Sample {
    float time;
    float expected;
};

void expectSamples(const Curve& curve, std::initializer_list<Sample> samples) {
    for (const Sample& s : samples) EXPECT_NEAR(curve.evaluate(s.time), s.expected, 1e-5f) << "at time " << s.time;
}

class MathCurveTest : public ::testing::Test {
protected:
    void SetUp() override { Log::setConsoleEnabled(false); }
    void TearDown() override { Log::setConsoleEnabled(true); }
};

TEST_F(MathCurveTest, HermiteWithFlatTangentsEasesInAndOut) {
    const Curve c{{0, 0, 0, 0}, {1, 1, 0, 0}};
    // With flat tangents the segment is 3t² - 2t³ of the way up: at 0.25 that is 0.1875 - 0.03125
    // = 0.15625.
    expectSamples(c, {{0.0f, 0.0f}, {0.25f, 0.15625f}, {0.5f, 0.5f}, {0.75f, 0.84375f}, {1.0f, 1.0f}});
}

TEST_F(MathCurveTest, MatchingSlopeTangentsGiveAStraightLine) {
    const Curve c{{0, 0, 1, 1}, {1, 1, 1, 1}};
    expectSamples(c, {{0.1f, 0.1f}, {0.25f, 0.25f}, {0.8f, 0.8f}});
    // Tangents are per unit time, so a longer segment must scale them: slope 2 over 2 s.
    const Curve longer{{0, 0, 2, 2}, {2, 4, 2, 2}};
    // At 0.5 s, t is 0.25: the values give 0.15625 * 4 = 0.625 and the tangents 0.09375 * 2 * 2 s
    // = 0.375, together 1. Without the factor of 2 s the result would be 0.8125.
    expectSamples(longer, {{0.5f, 1.0f}, {1.0f, 2.0f}, {1.5f, 3.0f}});
}

TEST_F(MathCurveTest, FlatTangentsOnAnOffsetSegment) {
    const Curve c{{10, 0, 0, 0}, {20, 100, 0, 0}};
    // Time is first mapped to the segment: (12.5 - 10) / 10 = 0.25, and 0.15625 * 100 = 15.625.
    expectSamples(c, {{12.5f, 15.625f}, {15.0f, 50.0f}, {17.5f, 84.375f}});
}

TEST_F(MathCurveTest, HoldsEndValuesOutsideTheKeys) {
    // The slopes of 5 would show any extrapolation: time -1 would then give -3 instead of the held
    // 2.
    const Curve c{{0, 2, 5, 5}, {1, 3, 5, 5}};
    expectSamples(c, {{-1.0f, 2.0f}, {-1000.0f, 2.0f}, {2.0f, 3.0f}, {1e9f, 3.0f}});
}

TEST_F(MathCurveTest, EmptyAndSingleKey) {
    EXPECT_EQ(Curve().evaluate(3.0f), 0.0f);
    const Curve one{{3, 7, 1, 1}};
    expectSamples(one, {{-5.0f, 7.0f}, {3.0f, 7.0f}, {10.0f, 7.0f}});
}

TEST_F(MathCurveTest, MultiKeyCurvesPickTheRightSegment) {
    // Torque fraction by RPM and steering multiplier by speed, flat tangents.
    Curve torque;
    torque.addKey(750, 0.6f);
    torque.addKey(4000, 1.0f);
    torque.addKey(7000, 0.85f);
    // Halfway through a flat-tangent segment lies the average of its keys: 2375 is midway between
    // 750 and 4000, so (0.6 + 1.0) / 2 = 0.8.
    expectSamples(torque, {{100.0f, 0.6f}, {750.0f, 0.6f}, {2375.0f, 0.8f}, {4000.0f, 1.0f}, {5500.0f, 0.925f},
                           {7000.0f, 0.85f}, {8000.0f, 0.85f}});

    const Curve steering{{0, 1}, {100, 0.2f}, {200, 0.15f}};
    expectSamples(steering, {{100.0f, 0.2f}, {50.0f, 0.6f}, {150.0f, 0.175f}, {250.0f, 0.15f}});
}

TEST_F(MathCurveTest, InfiniteTangentMakesAStep) {
    const float inf = std::numeric_limits<float>::infinity();
    // The first segment has the infinity on its left key and the second on its right; either one
    // holds the left value until the next key's time is reached.
    const Curve c{{0, 0, 0, inf}, {1, 1, 0, 0}, {2, 5, inf, 0}};
    expectSamples(c, {{0.5f, 0.0f}, {0.999f, 0.0f}, {1.0f, 1.0f}, {1.5f, 1.0f}, {2.0f, 5.0f}});
}

TEST_F(MathCurveTest, AddKeyKeepsKeysSortedAndRejectsDuplicateTimes) {
    Curve c;
    EXPECT_EQ(c.addKey(2, 20), 0);
    // addKey returns the index where the key lands, so time 0 goes in front of the key at 2.
    EXPECT_EQ(c.addKey(0, 0), 0);
    EXPECT_EQ(c.addKey(1, 10), 1);
    EXPECT_EQ(c.addKey(3, 30), 3);
    EXPECT_EQ(c.addKey(1, 99), -1); // a zero-length segment would divide by zero
    ASSERT_EQ(c.length(), 4u);
    for (size_t i = 0; i < c.length(); ++i) {
        EXPECT_EQ(c.keys()[i].time, static_cast<float>(i));
        EXPECT_EQ(c.keys()[i].value, 10.0f * static_cast<float>(i));
        EXPECT_EQ(c.keys()[i].inTangent, 0.0f);
        EXPECT_EQ(c.keys()[i].outTangent, 0.0f);
    }
    // NaN compares false with every time, so it has no place in a sorted list.
    EXPECT_EQ(c.addKey(std::numeric_limits<float>::quiet_NaN(), 1), -1);
    EXPECT_EQ(c.length(), 4u);
}

TEST_F(MathCurveTest, ConstructorSortsAndDropsRepeatedTimes) {
    LogCapture log;
    const Curve c(std::vector<Curve::Key>{{2, 4}, {0, 0}, {1, 1}, {1, 5}});
    ASSERT_EQ(c.length(), 3u);
    EXPECT_EQ(c.keys()[0].time, 0.0f);
    EXPECT_EQ(c.keys()[1].value, 1.0f); // the first key at a time wins
    EXPECT_EQ(c.keys()[2].time, 2.0f);
    EXPECT_EQ(log.count(LogLevel::Warning), 1u);
}

TEST_F(MathCurveTest, RemoveMoveAndClear) {
    Curve c{{0, 0}, {1, 1}, {2, 2}};
    c.removeKey(1);
    ASSERT_EQ(c.length(), 2u);
    EXPECT_EQ(c.keys()[1].time, 2.0f);
    {
        LogCapture log;
        c.removeKey(5);
        c.removeKey(-1);
        EXPECT_EQ(c.length(), 2u);
        EXPECT_EQ(log.count(LogLevel::Warning), 2u);
    }
    // The result is the key's new index: times 0 and 2 become 2 and 3, so the moved key is now at
    // 1.
    EXPECT_EQ(c.moveKey(0, {3, 9, 0, 0}), 1); // now after the key at 2
    EXPECT_EQ(c.keys()[1].value, 9.0f);
    EXPECT_EQ(c.moveKey(0, {3, 1, 0, 0}), -1); // time taken: unchanged
    EXPECT_EQ(c.keys()[0].time, 2.0f);
    EXPECT_EQ(c.length(), 2u);
    c.clear();
    EXPECT_EQ(c.length(), 0u);
    EXPECT_EQ(c.evaluate(1.0f), 0.0f);
}

TEST_F(MathCurveTest, LinearAndConstantFactories) {
    expectSamples(Curve::linear(0, 0, 10, 5), {{-1.0f, 0.0f}, {2.0f, 1.0f}, {5.0f, 2.5f}, {11.0f, 5.0f}});
    expectSamples(Curve::linear(10, 5, 0, 0), {{2.0f, 1.0f}, {5.0f, 2.5f}}); // given right to left
    // Equal times leave no segment to slope along; the second value then holds everywhere.
    expectSamples(Curve::linear(1, 3, 1, 8), {{0.0f, 8.0f}, {2.0f, 8.0f}});
    expectSamples(Curve::constant(0, 1, 3), {{-1.0f, 3.0f}, {0.5f, 3.0f}, {2.0f, 3.0f}});
}

} // namespace
