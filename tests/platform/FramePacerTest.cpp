// Frame pacing on a fake clock: the frames a target rate allows, the real
// frame length handed to the loop, and no catch-up burst after a stall.

#include "platform/core/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::FramePacer;

struct FakeClock {
    double now = 100.0; // s
    std::vector<double> sleeps;
    FramePacer pacer() {
        return FramePacer([this] { return now; },
                          [this](double s) {
                              sleeps.push_back(s);
                              now += s;
                          });
    }
};

TEST(FramePacerTest, TargetRateSpacesFramesWhateverTheWorkTakes) {
    FakeClock clock;
    FramePacer pacer = clock.pacer();
    EXPECT_EQ(pacer.wait(50), 0.0); // the first frame has no length yet
    for (double work : {0.001, 0.015, 0.0}) {
        clock.now += work;
        EXPECT_NEAR(pacer.wait(50), 0.02, 1e-9) << "work " << work;
    }
    EXPECT_NEAR(clock.now, 100.06, 1e-9); // three whole periods, no drift
}

TEST(FramePacerTest, UnlimitedRateNeverSleepsAndMeasuresTheFrame) {
    FakeClock clock;
    FramePacer pacer = clock.pacer();
    pacer.wait(-1);
    clock.now += 0.004;
    EXPECT_NEAR(pacer.wait(-1), 0.004, 1e-9);
    clock.now += 0.0;
    EXPECT_NEAR(pacer.wait(0), 0.0, 1e-9);
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST(FramePacerTest, SlowFrameIsReportedAndTheScheduleRestartsWithoutABurst) {
    FakeClock clock;
    FramePacer pacer = clock.pacer();
    pacer.wait(60);
    clock.now += 0.25; // a stall of many frames
    EXPECT_NEAR(pacer.wait(60), 0.25, 1e-9);
    EXPECT_TRUE(clock.sleeps.empty());
    // The next frame waits a whole period again instead of running at once.
    EXPECT_NEAR(pacer.wait(60), 1.0 / 60.0, 1e-9);
}

} // namespace
