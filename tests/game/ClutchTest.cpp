#include "DrivetrainTestCar.h"
#include "TestRuntime.h"

#include <gtest/gtest.h>

namespace {

using namespace drivetrain_test;

class ClutchTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        c = buildCar(*runtime);
        state = c.root->addComponent<CarStateStandIn>();
        state->engineRPM = 3000.0f;
        // Standing without throttle holds the clutch pressed, so tests that want it to engage set
        // a speed first.
        state->speed = 0.0f;
    }

    TestCar c;
    CarStateStandIn* state = nullptr;
};

struct SnapCase {
    const char* name;
    float startRaw;
    bool towardPressed; // standing still without throttle, else rolling at 50 km/h
    float expectedInput;
};

TEST_F(ClutchTest, ValueSnapsToTheEndsPastTheirMargins) {
    // Default inertia 0.5: the raw value moves 2 × 0.5 × 0.02 = 0.02 per step.
    const SnapCase cases[] = {
        {"above 0.98 snaps to pressed", 0.97f, true, 1.0f},
        {"below the upper margin stays", 0.95f, true, 0.97f},
        {"below 0.02 snaps to engaged", 0.03f, false, 0.0f},
        {"above the lower margin stays", 0.05f, false, 0.03f},
    };
    for (const SnapCase& k : cases) {
        state->speed = k.towardPressed ? 0.0f : 50.0f;
        c.clutch->clutchInputRaw = k.startRaw;
        frames(1);
        EXPECT_NEAR(c.clutch->clutchInput, k.expectedInput, 1e-5f) << k.name;
        // Only the input snaps; the raw value keeps its plain step. From 0.97 the raw value goes
        // to 0.99 while the input reads 1.
        EXPECT_NEAR(c.clutch->clutchInputRaw, k.startRaw + (k.towardPressed ? 0.02f : -0.02f), 1e-5f) << k.name;
    }
}

struct SettleCase {
    const char* name;
    float throttle;
    float speed;     // km/h
    float rpm;
    float handbrake; // the car's averaged handbrake
    bool shifting;
    float expected;
};

TEST_F(ClutchTest, AutomaticClutchSettles) {
    // At a standstill the clutch closes in proportion to the throttle up to 10 %, so 5 % leaves it
    // half pressed. The two low engine speeds, 0.25 at 1500 and 0.125 at 1550, lie on a line that
    // reaches 0 at 1600. Rolling backwards counts as rolling, and a handbrake of exactly 0.75
    // already presses.
    const SettleCase cases[] = {
        {"standing, no throttle", 0.0f, 0.0f, 800.0f, 0.0f, false, 1.0f},
        {"standing, 5 % throttle", 0.05f, 0.0f, 2000.0f, 0.0f, false, 0.5f},
        {"standing, 10 % throttle", 0.1f, 0.0f, 2000.0f, 0.0f, false, 0.0f},
        {"standing, full throttle", 1.0f, 0.0f, 2000.0f, 0.0f, false, 0.0f},
        {"below engage speed slips", 1.0f, 0.0f, 1500.0f, 0.0f, false, 0.25f},
        {"just below engage speed", 1.0f, 0.0f, 1550.0f, 0.0f, false, 0.125f},
        {"rolling backwards fast", 0.0f, -30.0f, 2000.0f, 0.0f, false, 0.0f},
        {"rolling, no throttle", 0.0f, 50.0f, 2000.0f, 0.0f, false, 0.0f},
        {"handbrake pulled", 1.0f, 50.0f, 4000.0f, 0.75f, false, 1.0f},
        {"handbrake short of 0.75", 1.0f, 50.0f, 4000.0f, 0.7f, false, 0.0f},
        {"shifting", 1.0f, 50.0f, 4000.0f, 0.0f, true, 1.0f},
    };
    // The clutch carries its position from case to case; 100 steps are twice the full travel, so
    // each case settles whatever the one before left.
    for (const SettleCase& k : cases) {
        c.car->throttleInput_P = k.throttle;
        state->speed = k.speed;
        state->engineRPM = k.rpm;
        state->handbrake = k.handbrake;
        state->shifting = k.shifting;
        frames(100); // the full travel takes 50 steps
        EXPECT_NEAR(c.clutch->clutchInput, k.expected, 1e-4f) << k.name;
    }
}

TEST_F(ClutchTest, SlowerClutchTravelsLess) {
    c.clutch->clutchInertia = 0.9f;
    state->speed = 50.0f;
    frames(10);
    // The rate uses 1 - inertia: 2 × 0.1 × 0.02 = 0.004 per step, or 0.96 after ten steps.
    EXPECT_NEAR(c.clutch->clutchInputRaw, 1.0f - 10 * 2.0f * 0.1f * 0.02f, 1e-5f);
}

TEST_F(ClutchTest, OptionsToKeepItEngagedOrPressed) {
    state->speed = 50.0f;
    state->shifting = true;
    state->handbrake = 1.0f;
    c.clutch->pressClutchWhileShiftingGears = false;
    c.clutch->pressClutchWhileHandbraking = false;
    frames(100);
    EXPECT_EQ(c.clutch->clutchInput, 0.0f);

    c.clutch->forceToPressClutch = true;
    // Forcing takes effect in a single step, without the usual travel from 0.
    frames(1);
    EXPECT_EQ(c.clutch->clutchInput, 1.0f);
}

TEST_F(ClutchTest, ManualClutchStaysWhereItIs) {
    c.clutch->automaticClutch = false;
    c.car->throttleInput_P = 1.0f;
    state->speed = 50.0f;
    frames(50);
    // With these inputs an automatic clutch would have engaged fully within the 50 steps.
    EXPECT_EQ(c.clutch->clutchInput, 1.0f);
}

struct PassCase {
    float clutchInput;
    float receivedNM;
    float expectedNM;
};

TEST_F(ClutchTest, PassesTheEngagedShareOfTheTorque) {
    // With its listeners gone the engine no longer overwrites the torque set below.
    c.engine->outputEvent.listeners.clear(); // feed the clutch by hand
    // The sign is kept, so engine braking passes too: half of -100 is -50.
    const PassCase cases[] = {{1.0f, 500.0f, 0.0f}, {0.0f, 500.0f, 500.0f}, {0.25f, 200.0f, 150.0f},
                              {0.5f, -100.0f, -50.0f}};
    for (const PassCase& k : cases) {
        c.clutch->OverrideInput(k.clutchInput);
        c.clutch->receivedTorqueAsNM = k.receivedNM;
        frames(1);
        EXPECT_FLOAT_EQ(c.clutch->producedTorqueAsNM, k.expectedNM) << "clutch " << k.clutchInput;
        EXPECT_FLOAT_EQ(c.gearbox->receivedTorqueAsNM, k.expectedNM) << "delivered to the gearbox";
    }
}

TEST_F(ClutchTest, OverrideHoldsThroughAResetUntilReleased) {
    c.clutch->OverrideInput(0.3f);
    frames(5);
    EXPECT_EQ(c.clutch->clutchInput, 0.3f);

    c.clutch->setEnabled(false);
    c.clutch->setEnabled(true);
    // Re-enabling puts the input back to 1 but leaves the override switched on.
    EXPECT_EQ(c.clutch->clutchInput, 1.0f);
    EXPECT_TRUE(c.clutch->overrideClutch);

    c.clutch->DisableOverride();
    state->speed = 50.0f;
    frames(2);
    // Two steps of 0.02 down from 1, so the raw value was reset as well.
    EXPECT_NEAR(c.clutch->clutchInput, 0.96f, 1e-5f);
}

} // namespace
