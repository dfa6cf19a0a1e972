/*
 * Feeds a differential a hand-set torque and checks how it divides that torque between the two
 * rear wheels. The fixture builds a complete car, then cuts the link from the gearbox so that the
 * torque written by a test is what the differential works with. A test sets type and torque, then
 * spins the wheels and runs one frame; results are read from the differential and from the axle it
 * drives. Override, missing axle and switching off are covered as well.
 */
#include "DrivetrainTestCar.h"
#include "TestRuntime.h"

#include <gtest/gtest.h>

namespace {

using namespace drivetrain_test;
using Type = VEKO_Differential::DifferentialType;

class DifferentialTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        c = buildCar(*runtime);
        c.gearbox->outputEvent.listeners.clear(); // the differential is fed by hand
        // With a ratio of 1 the two outputs add up to the received torque, so the expected numbers
        // need no scaling.
        c.differential->finalDriveRatio = 1.0f;
    }
    // One step with the rear wheels at the given speeds.
    void step(float leftRPM, float rightRPM) {
        // Wheels 2 and 3 are rear left and rear right. The physics wheel stores rad/s, hence the
        // conversion. Set type and torque before calling this, because the frame runs here.
        c.physicsWheel(2)->state().spin = spinForRPM(leftRPM);
        c.physicsWheel(3)->state().spin = spinForRPM(rightRPM);
        frames(1);
    }

    TestCar c;
};

struct SplitCase {
    const char* name;
    Type type;
    float leftRPM, rightRPM;
    float torqueNM; // received from the gearbox
    float left, right;
};

// Expected shares follow torque * (0.5 ∓ ρ), less for the faster wheel. Open with ρ = 0.5 gives 0
// and 100; limited with ρ = 0.1 gives 40 and 60. Negative torque keeps the same proportions, and
// -300 RPM counts as faster than 100.
TEST_F(DifferentialTest, SplitByType) {
    const SplitCase cases[] = {
        {"open, equal", Type::Open, 200.0f, 200.0f, 100.0f, 50.0f, 50.0f},
        {"limited, equal", Type::Limited, 200.0f, 200.0f, 100.0f, 50.0f, 50.0f},
        {"locked, equal", Type::FullLocked, 200.0f, 200.0f, 100.0f, 50.0f, 50.0f},
        {"direct, equal", Type::Direct, 200.0f, 200.0f, 100.0f, 50.0f, 50.0f},
        {"open, both stopped", Type::Open, 0.0f, 0.0f, 100.0f, 50.0f, 50.0f},
        // ρ = |300 - 100| / 400 = 0.5: the faster wheel gives up half the torque.
        {"open, left faster", Type::Open, 300.0f, 100.0f, 100.0f, 0.0f, 100.0f},
        {"open, right faster", Type::Open, 100.0f, 300.0f, 100.0f, 100.0f, 0.0f},
        {"open, spinning backwards", Type::Open, -300.0f, 100.0f, 100.0f, 0.0f, 100.0f},
        // 80 % of the open slip removed: ρ = 0.1.
        {"limited, left faster", Type::Limited, 300.0f, 100.0f, 100.0f, 40.0f, 60.0f},
        {"locked, unequal", Type::FullLocked, 300.0f, 100.0f, 100.0f, 50.0f, 50.0f},
        {"direct, unequal", Type::Direct, 300.0f, 100.0f, 100.0f, 50.0f, 50.0f},
        {"open, reverse torque", Type::Open, 300.0f, 100.0f, -100.0f, 0.0f, -100.0f},
        {"limited, reverse torque", Type::Limited, 300.0f, 100.0f, -100.0f, -40.0f, -60.0f},
        {"locked, reverse torque", Type::FullLocked, 300.0f, 100.0f, -100.0f, -50.0f, -50.0f},
    };
    // The cases share one car, so a new field in SplitCase must be written here before the step or
    // it carries over from the previous case.
    for (const SplitCase& k : cases) {
        c.differential->differentialType = k.type;
        c.differential->receivedTorqueAsNM = k.torqueNM;
        step(k.leftRPM, k.rightRPM);
        EXPECT_NEAR(c.differential->outputLeft, k.left, 1e-3f) << k.name;
        EXPECT_NEAR(c.differential->outputRight, k.right, 1e-3f) << k.name;
        EXPECT_NEAR(c.differential->producedTorqueAsNM, k.torqueNM, 1e-3f) << k.name << ": the split keeps the total";
        // The axle must hold the new shares after the same frame, not one frame later.
        EXPECT_NEAR(c.rearAxle->producedMotorTorqueNM_Left, k.left, 1e-3f) << k.name;
        EXPECT_NEAR(c.rearAxle->producedMotorTorqueNM_Right, k.right, 1e-3f) << k.name;
    }
    EXPECT_TRUE(c.rearAxle->isPower);
    EXPECT_FALSE(c.frontAxle->isPower);
}

// 100 Nm * 3.5 = 350 Nm, and the locked type halves it to 175 per side.
TEST_F(DifferentialTest, FinalDriveMultipliesTheShare) {
    c.differential->finalDriveRatio = 3.5f;
    c.differential->differentialType = Type::FullLocked;
    c.differential->receivedTorqueAsNM = 100.0f;
    step(0.0f, 0.0f);
    EXPECT_NEAR(c.differential->outputLeft, 175.0f, 1e-3f);
    EXPECT_NEAR(c.differential->outputRight, 175.0f, 1e-3f);
}

TEST_F(DifferentialTest, DisabledWheelCountsAsStanding) {
    c.differential->differentialType = Type::Open;
    c.differential->receivedTorqueAsNM = 100.0f;
    c.wheels[3]->setEnabled(false);
    // Both physics wheels get 300 RPM, yet the disabled right one reads as 0, so ρ = |300 - 0| /
    // 300 = 1.
    step(300.0f, 300.0f);
    EXPECT_EQ(c.differential->rightWheelRPM, 0.0f);
    EXPECT_EQ(c.differential->wheelSlipRatio, 1.0f);
}

TEST_F(DifferentialTest, OverrideForcesTheAxleUntilTheNextOwnStep) {
    c.differential->differentialType = Type::Open;
    c.differential->OverrideDifferential(120.0f, 80.0f);
    // No frame has run yet: the override writes to the axle directly, and the produced torque is
    // the sum 120 + 80.
    EXPECT_EQ(c.rearAxle->producedMotorTorqueNM_Left, 120.0f);
    EXPECT_EQ(c.rearAxle->producedMotorTorqueNM_Right, 80.0f);
    EXPECT_EQ(c.differential->producedTorqueAsNM, 200.0f);
    EXPECT_TRUE(c.rearAxle->isPower);

    // The own step distributes the received torque with the frozen (even) slip.
    c.differential->receivedTorqueAsNM = 100.0f;
    // Measured speeds of 300 and 100 would give an open differential 0 and 100; the even 50 and 50
    // shows that the slip is not updated during an override.
    step(300.0f, 100.0f);
    EXPECT_NEAR(c.rearAxle->producedMotorTorqueNM_Left, 50.0f, 1e-3f);
    EXPECT_NEAR(c.rearAxle->producedMotorTorqueNM_Right, 50.0f, 1e-3f);

    c.differential->DisableOverride();
    step(300.0f, 100.0f);
    EXPECT_NEAR(c.differential->outputLeft, 0.0f, 1e-3f);
}

TEST_F(DifferentialTest, NothingWithoutAConnectedAxle) {
    c.differential->connectedAxle = nullptr;
    c.differential->receivedTorqueAsNM = 100.0f;
    step(300.0f, 100.0f);
    EXPECT_EQ(c.differential->outputLeft, 0.0f);
    // The left wheel does spin at 300 RPM, so a zero here means the speeds are not even taken over
    // without an axle.
    EXPECT_EQ(c.differential->leftWheelRPM, 0.0f);
    EXPECT_FALSE(c.rearAxle->isPower);
}

TEST_F(DifferentialTest, ResetZeroesTheRuntimeValuesOnly) {
    c.differential->receivedTorqueAsNM = 100.0f;
    // Fills the runtime values first, so that the zeros below come from switching the component
    // off.
    step(300.0f, 100.0f);
    c.differential->setEnabled(false);
    EXPECT_EQ(c.differential->receivedTorqueAsNM, 0.0f);
    EXPECT_EQ(c.differential->leftWheelRPM, 0.0f);
    EXPECT_EQ(c.differential->wheelSlipRatio, 0.0f);
    EXPECT_EQ(c.differential->leftWheelSlipRatio, 0.0f);
    EXPECT_EQ(c.differential->outputRight, 0.0f);
    EXPECT_EQ(c.differential->finalDriveRatio, 1.0f);
    EXPECT_EQ(c.differential->limitedSlipRatio, 80.0f);
}

} // namespace
