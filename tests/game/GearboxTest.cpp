/*
 * Drives a gearbox on a small test car and checks its ratio tables, shift rules, selector
 * positions, torque output and override. A test builds a car with the wanted transmission, sets
 * speeds and RPM, then calls a shift method or runs frames and reads the gearbox's fields. A frame
 * is 0.02 s and a shift takes 0.2 s, so the frame count decides whether a check falls inside a
 * shift or after it. Torque tests first cut the clutch's listeners, so that the torque written by
 * hand is what the gearbox works on.
 */
#include "DrivetrainTestCar.h"
#include "TestRuntime.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace drivetrain_test;
using GearState = VEKO_Gearbox::GearState;
using Transmission = VEKO_Gearbox::TransmissionType;
using Selector = VEKO_Gearbox::SemiAutomaticDNRPGear;

class GearboxTest : public testing_support::RuntimeTest {
protected:
    TestCar build(Transmission transmission) {
        TestCar c = buildCar(*runtime, {.transmission = transmission});
        state = c.root->addComponent<CarStateStandIn>();
        state->maximumSpeed = 240.0f;
        state->engineRPM = 3000.0f;
        state->speed = 0.0f;
        state->wheelSpeed = 0.0f;
        return c;
    }
    // Back to the state after enabling (stops a running shift).
    static void reset(VEKO_Gearbox& gearbox) {
        // Besides a running shift, this also ends the automatic's cool-down, which lets table
        // tests reuse one car without waiting a second between rows.
        gearbox.setEnabled(false);
        gearbox.setEnabled(true);
    }

    CarStateStandIn* state = nullptr;
};

// ---- ratios ----------------------------------------------------------------

TEST_F(GearboxTest, TargetSpeedsOfEveryGear) {
    TestCar c = build(Transmission::Manual);
    c.car->maximumSpeed = 240.0f;
    // 240 km/h in the last gear (0.85): maximumSpeed / ratio × 0.85.
    const std::vector<float> expected{46.897f, 81.6f, 122.892f, 165.854f, 204.0f, 240.0f};
    const std::vector<float>& targets = c.gearbox->TargetSpeeds();
    // Must stop the test on a mismatch, because the loop below indexes targets by the expected
    // size.
    ASSERT_EQ(targets.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(targets[i], expected[i], 0.001f) << "gear " << i;
}

TEST_F(GearboxTest, ZeroRatiosGiveZeroInsteadOfDividing) {
    TestCar c = build(Transmission::Manual);
    c.car->maximumSpeed = 240.0f;
    // The last ratio is 1, so first gear gets 240 / 3 × 1 = 80 km/h, and its RPM entry is 7000 /
    // 3. The zero in the middle must yield 0 in both tables.
    c.gearbox->gearRatios = {3.0f, 0.0f, 1.0f};
    EXPECT_EQ(c.gearbox->TargetSpeeds(), (std::vector<float>{80.0f, 0.0f, 240.0f}));
    const std::vector<float>& rpms = c.gearbox->GearRPMs();
    ASSERT_EQ(rpms.size(), 3u);
    EXPECT_NEAR(rpms[0], 7000.0f / 3.0f, 0.01f);
    EXPECT_EQ(rpms[1], 0.0f);
    EXPECT_EQ(rpms[2], 7000.0f);

    // Here the last ratio, which scales the whole table, is zero as well. The second call also
    // shows that the table follows a change of gearRatios.
    c.gearbox->gearRatios = {0.0f, 0.0f};
    EXPECT_EQ(c.gearbox->TargetSpeeds(), (std::vector<float>{0.0f, 0.0f}));
}

struct PresetCase {
    int gears;
    std::vector<float> ratios;
};

TEST_F(GearboxTest, InitGearsPresets) {
    TestCar c = build(Transmission::Manual);
    const PresetCase cases[] = {
        {1, {1.0f}},
        {4, {2.86f, 1.62f, 1.0f, 0.72f}},
        {5, {4.23f, 2.52f, 1.66f, 1.22f, 1.0f}},
        {8, {4.6f, 2.5f, 1.86f, 1.43f, 1.23f, 1.05f, 0.9f, 0.72f}},
        {9, std::vector<float>(9, 0.0f)},
        {0, {}},
    };
    for (const PresetCase& k : cases) {
        // Nine gears have no preset: the result is nine zeros, so the size still matches the
        // request. Zero gears leave an empty list.
        c.gearbox->InitGears(k.gears);
        EXPECT_EQ(c.gearbox->gearRatios, k.ratios) << k.gears << " gears";
    }
}

// ---- manual shifting ----------------------------------------------------------

struct ReverseCase {
    float speed; // km/h
    // True if the request starts a shift; the gear itself changes only after the shift time.
    bool taken;
};

TEST_F(GearboxTest, ReverseOnlyAtOrBelowTwentyKilometresPerHour) {
    const ReverseCase cases[] = {{25.0f, false}, {20.5f, false}, {20.0f, true}, {0.0f, true}, {-15.0f, true}};
    for (const ReverseCase& k : cases) {
        // A new car for each row, because an accepted request leaves a shift running that would
        // block the next one.
        TestCar c = build(Transmission::Manual);
        c.car->speed = k.speed;
        c.gearbox->ShiftReverse();
        EXPECT_EQ(c.gearbox->shiftingNow, k.taken) << k.speed << " km/h";
        runtime->destroyImmediate(c.root);
    }
}

TEST_F(GearboxTest, ReversePassesThroughNeutralForTheShiftTime) {
    TestCar c = build(Transmission::Manual);
    c.car->speed = 20.0f;
    c.gearbox->ShiftReverse();
    // Just short of the 0.2 s shift time, so the gearbox must still be between gears, in neutral
    // and passing no drive.
    frames(9); // 0.18 s
    EXPECT_TRUE(c.gearbox->shiftingNow);
    EXPECT_EQ(c.gearbox->currentGearState.gearState, GearState::Neutral);
    EXPECT_EQ(c.gearbox->gearInput, 0.0f);

    frames(2); // 0.22 s
    EXPECT_FALSE(c.gearbox->shiftingNow);
    EXPECT_EQ(c.gearbox->currentGearState.gearState, GearState::InReverseGear);
    EXPECT_EQ(c.gearbox->currentGear, 0);
    // The gear state changes when the shift ends, but the drive input is only checked one frame
    // later, when the gearbox has updated it from the new state.
    frames(1);
    EXPECT_EQ(c.gearbox->gearInput, 1.0f);
}

TEST_F(GearboxTest, RequestsDuringAShiftAreIgnored) {
    TestCar c = build(Transmission::Manual);
    c.gearbox->ShiftUp();
    ASSERT_TRUE(c.gearbox->shiftingNow);
    // None of these may be queued or replace the running shift. If one were, the test would end in
    // gear 4, in reverse or in neutral, not in gear 1.
    c.gearbox->ShiftUp();
    c.gearbox->ShiftToGear(4);
    c.gearbox->ShiftDown();
    c.gearbox->ShiftReverse();
    c.gearbox->ShiftToN();
    // 15 frames are 0.3 s, enough for one shift to finish.
    frames(15);
    EXPECT_FALSE(c.gearbox->shiftingNow);
    EXPECT_EQ(c.gearbox->currentGear, 1);
    EXPECT_EQ(c.gearbox->currentGearState.gearState, GearState::InForwardGear);
}

TEST_F(GearboxTest, UpFromReverseIsFirstGearAndDownFromFirstIsReverse) {
    TestCar c = build(Transmission::Manual);
    // Gears count from 0, so a car in first gear has no lower gear and shifting down leads to
    // reverse.
    c.gearbox->ShiftDown();
    frames(15);
    ASSERT_EQ(c.gearbox->currentGearState.gearState, GearState::InReverseGear);
    // Leaving reverse must land in gear 0, not count up from it to gear 1.
    c.gearbox->ShiftUp();
    frames(15);
    EXPECT_EQ(c.gearbox->currentGearState.gearState, GearState::InForwardGear);
    EXPECT_EQ(c.gearbox->currentGear, 0);
}

TEST_F(GearboxTest, NoShiftPastTheLastGearOrWhileHeldInNeutral) {
    TestCar c = build(Transmission::Manual);
    // The default box has six ratios, so index 5 is the last gear.
    c.gearbox->currentGear = 5;
    c.gearbox->ShiftUp();
    EXPECT_FALSE(c.gearbox->shiftingNow);

    // The flag refuses the request at once, while the gear state itself only turns to neutral in
    // the next frame.
    c.gearbox->forceToNGear = true;
    c.gearbox->ShiftDown();
    EXPECT_FALSE(c.gearbox->shiftingNow);
    frames(1);
    EXPECT_EQ(c.gearbox->currentGearState.gearState, GearState::Neutral);
}

TEST_F(GearboxTest, NeutralTogglesAtOnce) {
    TestCar c = build(Transmission::Manual);
    // No frames run in this test: unlike a gear change, neutral needs no shift time, and a second
    // call returns to the forward gear.
    c.gearbox->ShiftToN();
    EXPECT_EQ(c.gearbox->currentGearState.gearState, GearState::Neutral);
    EXPECT_FALSE(c.gearbox->shiftingNow);
    c.gearbox->ShiftToN();
    EXPECT_EQ(c.gearbox->currentGearState.gearState, GearState::InForwardGear);
}

// ---- automatic ----------------------------------------------------------------

struct UpShiftCase {
    const char* name;
    float rpm;
    float wheelSpeed; // km/h
    float speed;      // km/h
    bool reverse;
    bool shifts;
};

TEST_F(GearboxTest, UpShiftNeedsRPMAndBothSpeedsAtEightyPercent) {
    // First gear's target at 240 km/h is 46.9 km/h; 80 % of it is 37.5 km/h.
    const UpShiftCase cases[] = {
        {"all reached", 5500.0f, 37.6f, 37.6f, false, true},
        {"RPM short", 5499.0f, 40.0f, 40.0f, false, false},
        {"wheels short", 6000.0f, 37.4f, 40.0f, false, false},
        {"body short", 6000.0f, 40.0f, 37.4f, false, false},
        {"in reverse", 6000.0f, 40.0f, 40.0f, true, false},
    };
    TestCar c = build(Transmission::Automatic);
    for (const UpShiftCase& k : cases) {
        // The first row starts a shift, and this stops it before it lands, so the later rows are
        // still judged against first gear's target.
        reset(*c.gearbox);
        state->engineRPM = k.rpm;
        state->wheelSpeed = k.wheelSpeed;
        state->speed = k.speed;
        c.gearbox->forceToRGear = k.reverse;
        // The state is set along with the flag, so the gearbox is already in reverse when its only
        // frame runs.
        if (k.reverse) c.gearbox->currentGearState.gearState = GearState::InReverseGear;
        frames(1);
        EXPECT_EQ(c.gearbox->shiftingNow, k.shifts) << k.name;
    }
}

TEST_F(GearboxTest, AutomaticWaitsOutItsCooldown) {
    TestCar c = build(Transmission::Automatic);
    state->engineRPM = 6000.0f;
    state->speed = state->wheelSpeed = 300.0f; // every gear wants to shift up
    frames(1);
    ASSERT_TRUE(c.gearbox->shiftingNow);
    // With the first frame that makes 1.12 s, still short of the roughly 1.2 s at which shift and
    // cool-down are both over.
    frames(55); // 1.1 s: the shift took 0.2 s, the cool-down lasts 1 s after it
    EXPECT_EQ(c.gearbox->currentGear, 1);
    EXPECT_FALSE(c.gearbox->shiftingNow);
    // Now 1.52 s have passed: the second shift began at about 1.2 s and is done by 1.4 s, and a
    // third must wait for another cool-down.
    frames(20);
    EXPECT_EQ(c.gearbox->currentGear, 2);
}

TEST_F(GearboxTest, AutomaticWithoutCooldownShiftsBackToBack) {
    TestCar c = build(Transmission::Automatic);
    c.gearbox->dontShiftTimer = false;
    state->engineRPM = 6000.0f;
    state->speed = state->wheelSpeed = 300.0f;
    // 0.5 s fit two shifts, which end by about 0.44 s, but not a third.
    frames(25); // two shifts of 0.2 s with a step between them
    EXPECT_EQ(c.gearbox->currentGear, 2);
}

struct DownShiftCase {
    const char* name;
    int gear;
    float speed; // km/h
    float rpm;
    // Counted from 0, so 2 means third gear.
    int expectedGear;
};

// The eligible gear is the lowest one whose target lies above the speed: at 100 km/h, 46.9 and
// 81.6 are too low and 122.9 fits, which gives index 2. If no target is high enough, as at 250
// km/h, index 0 results.
TEST_F(GearboxTest, DownShiftGoesStraightToTheEligibleGear) {
    // Targets at 240 km/h: 46.9, 81.6, 122.9, 165.9, 204, 240 km/h.
    const DownShiftCase cases[] = {
        {"100 km/h fits third gear", 4, 100.0f, 2000.0f, 2},
        {"RPM above the down-shift point", 4, 100.0f, 2800.0f, 4},
        {"standing still", 3, 0.0f, 800.0f, 0},
        {"faster than every gear's target", 4, 250.0f, 2000.0f, 0},
        {"already in the eligible gear", 2, 100.0f, 2000.0f, 2},
    };
    TestCar c = build(Transmission::Automatic);
    for (const DownShiftCase& k : cases) {
        // Has to come before the gear is set. It also clears the cool-down: the third row starts
        // 0.6 s into the test, while the first row's cool-down would last until about 1.2 s.
        reset(*c.gearbox);
        c.gearbox->currentGear = k.gear;
        state->speed = state->wheelSpeed = k.speed;
        state->engineRPM = k.rpm;
        // 0.3 s leave room for a single shift, so going from 4 to 2 shows a direct jump; stepping
        // through 3 would need a second shift after the cool-down.
        frames(15);
        EXPECT_EQ(c.gearbox->currentGear, k.expectedGear) << k.name;
    }
}

struct SelectorCase {
    Selector selector;
    GearState state;
    float gearInput;
};

TEST_F(GearboxTest, SelectorPositionsSetTheGearState) {
    const SelectorCase cases[] = {{Selector::D, GearState::InForwardGear, 1.0f},
                                  {Selector::N, GearState::Neutral, 0.0f},
                                  {Selector::R, GearState::InReverseGear, 1.0f},
                                  {Selector::P, GearState::Park, 0.0f}};
    TestCar c = build(Transmission::Automatic_DNRP);
    for (const SelectorCase& k : cases) {
        c.gearbox->automaticGearSelector = k.selector;
        // One frame is enough, as the selector sets the state directly without a timed shift.
        frames(1);
        EXPECT_EQ(c.gearbox->currentGearState.gearState, k.state) << static_cast<int>(k.selector);
        EXPECT_EQ(c.gearbox->gearInput, k.gearInput) << static_cast<int>(k.selector);
    }
}

TEST_F(GearboxTest, SelectorGatesTheShiftRequests) {
    TestCar c = build(Transmission::Automatic_DNRP);
    // Both requests are refused in N. The refusal leaves no shift running, so the accepted request
    // in R below is not blocked by an earlier one.
    c.gearbox->automaticGearSelector = Selector::N;
    c.gearbox->ShiftUp();
    c.gearbox->ShiftReverse();
    EXPECT_FALSE(c.gearbox->shiftingNow);

    c.gearbox->automaticGearSelector = Selector::R;
    c.gearbox->ShiftReverse();
    EXPECT_TRUE(c.gearbox->shiftingNow);
}

// ---- torque ----------------------------------------------------------------------

struct OutputCase {
    const char* name;
    GearState state;
    float expectedNM;
};

TEST_F(GearboxTest, OutputByGearState) {
    // First gear's ratio is 4.35, so 100 Nm in gives 435 Nm out; reverse uses the same ratio with
    // the sign turned.
    const OutputCase cases[] = {{"forward", GearState::InForwardGear, 435.0f},
                                {"reverse", GearState::InReverseGear, -435.0f},
                                {"neutral", GearState::Neutral, 0.0f},
                                {"park", GearState::Park, 0.0f}};
    TestCar c = build(Transmission::Manual);
    c.clutch->outputEvent.listeners.clear(); // feed the gearbox by hand
    for (const OutputCase& k : cases) {
        c.gearbox->currentGearState.gearState = k.state;
        c.gearbox->receivedTorqueAsNM = 100.0f;
        frames(1);
        EXPECT_NEAR(c.gearbox->producedTorqueAsNM, k.expectedNM, 0.01f) << k.name;
        EXPECT_NEAR(c.differential->receivedTorqueAsNM, k.expectedNM, 0.01f) << k.name;
    }
}

TEST_F(GearboxTest, EveryActiveDifferentialGetsAnEqualShare) {
    TestCar c = build(Transmission::Manual);
    VEKO_Differential* front = makeChild(*runtime, *c.root, "FrontDifferential")->addComponent<VEKO_Differential>();
    // A differential without an axle does not count as active and would get no share.
    front->connectedAxle = c.frontAxle;
    c.gearbox->outputEvent.listeners.emplace_back(front);
    c.clutch->outputEvent.listeners.clear();
    c.gearbox->receivedTorqueAsNM = 100.0f;
    frames(1);
    // 100 Nm × 4.35 = 435 Nm, split over two differentials.
    EXPECT_NEAR(c.differential->receivedTorqueAsNM, 217.5f, 0.01f);
    EXPECT_NEAR(front->receivedTorqueAsNM, 217.5f, 0.01f);
}

TEST_F(GearboxTest, NoActiveDifferentialEmitsNothing) {
    TestCar c = build(Transmission::Manual);
    c.differential->connectedAxle = nullptr;
    c.clutch->outputEvent.listeners.clear();
    c.gearbox->receivedTorqueAsNM = 100.0f;
    frames(1);
    // The gearbox still computes its torque; only the hand-over is left out.
    EXPECT_NEAR(c.gearbox->producedTorqueAsNM, 435.0f, 0.01f);
    EXPECT_EQ(c.gearbox->output->NM, 0.0f);
    EXPECT_EQ(c.differential->receivedTorqueAsNM, 0.0f);
}

// ---- override and reset -------------------------------------------------------------

TEST_F(GearboxTest, OverrideHoldsGearAndStateAgainstTheLogic) {
    TestCar c = build(Transmission::Automatic);
    // Two things now work against the override: this flag asks for neutral, and the speeds and RPM
    // below ask for an up-shift.
    c.gearbox->forceToNGear = true;
    state->engineRPM = 6000.0f;
    state->speed = state->wheelSpeed = 300.0f;
    c.gearbox->OverrideGear(3, 1.0f, GearState::InForwardGear);
    c.clutch->outputEvent.listeners.clear();
    c.gearbox->receivedTorqueAsNM = 100.0f;
    frames(10);
    EXPECT_FALSE(c.gearbox->shiftingNow);
    EXPECT_EQ(c.gearbox->currentGear, 3);
    EXPECT_EQ(c.gearbox->currentGearState.gearState, GearState::InForwardGear);
    // Index 3 has the ratio 1.23, hence 100 × 1.23 = 123 Nm.
    EXPECT_NEAR(c.gearbox->producedTorqueAsNM, 123.0f, 0.01f) << "the output still runs";

    reset(*c.gearbox);
    // The override survives disabling and enabling and ends only through DisableOverride. The
    // neutral flag set at the start then takes effect in the next frame.
    EXPECT_TRUE(c.gearbox->overrideGear);
    c.gearbox->DisableOverride();
    frames(1);
    EXPECT_EQ(c.gearbox->currentGearState.gearState, GearState::Neutral);
}

TEST_F(GearboxTest, ResetStopsARunningShift) {
    TestCar c = build(Transmission::Manual);
    c.gearbox->ShiftUp();
    // 0.06 s, in the middle of the shift.
    frames(3);
    reset(*c.gearbox);
    EXPECT_FALSE(c.gearbox->shiftingNow);
    // Longer than a whole shift, so a shift that survived the reset would have reached gear 1 by
    // now.
    frames(15);
    EXPECT_EQ(c.gearbox->currentGear, 0);
    EXPECT_EQ(c.gearbox->lastTimeShifted, 0.0f);
}

} // namespace
