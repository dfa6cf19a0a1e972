#include "DrivetrainTestCar.h"
#include "TestRuntime.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace drivetrain_test;

class DrivetrainTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        c = buildCar(*runtime, {.transmission = VEKO_Gearbox::TransmissionType::Automatic});
        road = c.root->addComponent<WheelSpeedStandIn>();
        road->car = &c;
    }
    // Runs until done() or the time is up; records every new gear.
    template <class Done>
    void drive(float seconds, Done done) {
        // 60 s allow about 3000 ticks. done() is checked before a tick, so a condition that
        // already holds runs none.
        for (int i = 0; i < static_cast<int>(seconds / 0.02f) && !done(); ++i) {
            runtime->tick(0.02f);
            if (c.gearbox->currentGear != gears.back()) gears.push_back(c.gearbox->currentGear);
            maxRPM = std::max(maxRPM, c.engine->engineRPM);
        }
    }

    TestCar c;
    WheelSpeedStandIn* road = nullptr;
    // Must never be empty, since drive() compares with back().
    std::vector<int> gears{0};
    float maxRPM = 0.0f;
};

TEST_F(DrivetrainTest, ThrottleClimbsThroughTheGearsAndBrakingToAStopReturnsToFirst) {
    c.car->throttleInput_P = 1.0f;
    drive(60.0f, [&] { return c.gearbox->currentGear == 5; });
    EXPECT_EQ(gears, (std::vector<int>{0, 1, 2, 3, 4, 5})) << "up-shifts one gear at a time, in order";
    EXPECT_LE(maxRPM, c.engine->maxEngineRPM + 100.0f);
    EXPECT_GT(c.car->speed, 150.0f);
    frames(25); // past the last shift
    EXPECT_GT(c.engine->producedTorqueAsNM, 0.0f);
    EXPECT_GT(c.differential->producedTorqueAsNM, c.engine->producedTorqueAsNM) << "the gears multiply the torque";

    // frames() records no gears, so the list restarts from the gear engaged now.
    gears = {c.gearbox->currentGear};
    c.car->throttleInput_P = 0.0f;
    c.car->brakeInput_P = 0.3f;
    drive(60.0f, [&] { return road->speed == 0.0f; });
    ASSERT_EQ(road->speed, 0.0f) << "the brakes stop the car";
    // Never done, so the full 5 s pass and late down-shifts are still recorded.
    drive(5.0f, [] { return false; });
    EXPECT_EQ(c.gearbox->currentGear, 0);
    EXPECT_EQ(c.gearbox->currentGearState.gearState, VEKO_Gearbox::GearState::InForwardGear);
    for (size_t i = 1; i < gears.size(); ++i) EXPECT_LT(gears[i], gears[i - 1]) << "only down-shifts while braking";
    EXPECT_EQ(c.clutch->clutchInput, 1.0f) << "standing without throttle the clutch is open";
    EXPECT_NEAR(c.engine->engineRPM, c.engine->minEngineRPM, 0.15f * c.engine->minEngineRPM);
}

TEST_F(DrivetrainTest, ReverseDrivesBackwards) {
    c.gearbox->ShiftReverse();
    frames(15);
    ASSERT_EQ(c.gearbox->currentGearState.gearState, VEKO_Gearbox::GearState::InReverseGear);
    // The pedal stays positive; the reverse gear makes the torque negative.
    c.car->throttleInput_P = 1.0f;
    frames(50);
    EXPECT_LT(c.differential->producedTorqueAsNM, 0.0f);
    EXPECT_LT(c.rearAxle->producedMotorTorqueNM_Left, 0.0f);
    EXPECT_EQ(c.car->direction, -1);
    EXPECT_TRUE(c.car->reversingNow);
}

} // namespace
