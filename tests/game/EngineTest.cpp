/*
 * Runs a test car's engine through simulated frames and checks its torque, starting, rev limiter,
 * revving, turbo, knock, wheel feedback and the final drive worked out from the top speed. A test
 * builds its own car with buildCar, writes fields of the engine, clutch, gearbox or car directly,
 * and then runs frames or calls the engine's methods before it reads the results. Order matters:
 * settings used at the first start are written before the first frame, and a torque multiplier
 * just before the computation that uses it up. Torque tests pin the RPM with holdAt, while the
 * limiter tests stretch the fixed step so that only frames run.
 */
#include "DrivetrainTestCar.h"
#include "TestRuntime.h"

#include "platform/time/Time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace drivetrain_test;

class EngineTest : public testing_support::RuntimeTest {
protected:
    // Holds the engine at rpm with full fuel for the next torque computation.
    static void holdAt(VEKO_Engine& engine, float rpm) {
        // The override pins the RPM, so the torque read after the next frame belongs to exactly
        // this point of the curve, and full fuel keeps the throttle out of the result.
        engine.OverrideRPM(rpm);
        engine.fuelInput = 1.0f;
    }
};

// ---- torque curve and torque ---------------------------------------------------

struct CurvePoint {
    float rpm;
    float fraction; // of maximumTorqueAsNM
};

// The rebuilt curve gives 0.7 of the peak torque at 750 RPM, 1.0 at 4000 and 0.85 at 7000, and
// stays flat beyond both ends.
TEST_F(EngineTest, TorqueFollowsTheCurveBuiltAtFirstStartAndHoldsItsEnds) {
    TestCar c = buildCar(*runtime);
    frames(1); // first start rebuilds the curve from min, peak and max RPM
    // Zero tangents: halfway between two keys lies their mean.
    const CurvePoint points[] = {{0.0f, 0.7f},    {750.0f, 0.7f},  {2375.0f, 0.85f}, {4000.0f, 1.0f},
                                 {5500.0f, 0.925f}, {7000.0f, 0.85f}, {9000.0f, 0.85f}};
    for (const CurvePoint& p : points) {
        // With a peak of 200 N·m, the point at 2375 RPM, halfway between 750 and 4000, expects 200
        // × 0.85 = 170 N·m.
        holdAt(*c.engine, p.rpm);
        frames(1);
        EXPECT_NEAR(c.engine->producedTorqueAsNM, 200.0f * p.fraction, 0.01f) << "at " << p.rpm << " RPM";
    }
}

TEST_F(EngineTest, AuthoredCurveIsKeptWithoutAutoCreation) {
    TestCar c = buildCar(*runtime);
    c.engine->autoCreateNMCurve = false; // before the first start
    // At 750 RPM the authored curve gives 0.6 and a rebuilt one 0.7, so 120 N·m instead of 140
    // shows which of them was used.
    holdAt(*c.engine, 750.0f);
    frames(1);
    EXPECT_NEAR(c.engine->producedTorqueAsNM, 200.0f * 0.6f, 0.01f);
}

struct MultiplierCase {
    const char* name;
    float multiplier;
    bool turbo; // full boost with a torque factor of 3 on top
    float expectedNM;
};

TEST_F(EngineTest, TorqueStaysWithinTheCapForAnyMultiplier) {
    const float inf = std::numeric_limits<float>::infinity();
    // The last multiplier needs a rule of its own: not-a-number compares false with both limits,
    // so a plain clamp would let it through. The expected torque is 0.
    const MultiplierCase cases[] = {
        {"unchanged", 1.0f, false, 200.0f},
        {"below the cap", 1.5f, false, 300.0f},
        {"at twice", 2.0f, false, 360.0f},
        {"huge", 1e30f, false, 360.0f},
        {"negative", -10.0f, false, -360.0f},
        {"infinite", inf, false, 360.0f},
        {"minus infinite", -inf, false, -360.0f},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), false, 0.0f},
        {"turbo alone", 1.0f, true, 360.0f},
    };
    TestCar c = buildCar(*runtime);
    frames(1);
    for (const MultiplierCase& k : cases) {
        // The turbo fields are rewritten for each case, so boost from one cannot leak into the
        // next. The pressure is put straight at its maximum, because it would otherwise need many
        // frames to build up.
        c.engine->turboCharged = k.turbo;
        c.engine->turboChargerCoEfficient = 3.0f;
        c.engine->turboChargePsi = k.turbo ? c.engine->maxTurboChargePsi : 0.0f;
        holdAt(*c.engine, 4000.0f);
        c.engine->SetTorqueMultiplier(k.multiplier);
        frames(1);
        EXPECT_FLOAT_EQ(c.engine->producedTorqueAsNM, k.expectedNM) << k.name;
        EXPECT_FLOAT_EQ(c.engine->multiplier, 1.0f) << k.name << ": lasts one computation";
    }
}

TEST_F(EngineTest, MultipliersComposeForOneStep) {
    TestCar c = buildCar(*runtime);
    frames(1);
    holdAt(*c.engine, 4000.0f);
    c.engine->SetTorqueMultiplier(1.2f);
    // The two calls multiply: 1.2 × 1.25 = 1.5 gives 300 N·m, still under the cap. The second
    // frame returns to 200 because the product has been used up.
    c.engine->Multiply(1.25f);
    frames(1);
    EXPECT_NEAR(c.engine->producedTorqueAsNM, 300.0f, 0.01f);
    frames(1);
    EXPECT_NEAR(c.engine->producedTorqueAsNM, 200.0f, 0.01f);
}

TEST_F(EngineTest, StoppedEngineGivesNoTorqueAndKeepsItsMultiplier) {
    TestCar c = buildCar(*runtime);
    frames(1);
    c.engine->StopEngine();
    // RPM and fuel are supplied all the same, so the zero torque comes from the engine being
    // stopped and not from missing input. The multiplier is spent by a torque computation, and
    // with none made here the 1.5 is still waiting after the frame.
    holdAt(*c.engine, 4000.0f);
    c.engine->SetTorqueMultiplier(1.5f);
    frames(1);
    EXPECT_EQ(c.engine->producedTorqueAsNM, 0.0f);
    EXPECT_EQ(c.clutch->receivedTorqueAsNM, 0.0f);
    EXPECT_FLOAT_EQ(c.engine->multiplier, 1.5f);

    c.car->StartEngine(); // the car's start has no delay
    // The RPM override from holdAt is still on, so with full fuel the waiting multiplier gives 200
    // × 1.5 = 300 N·m and is then back at 1.
    c.engine->fuelInput = 1.0f;
    frames(1);
    EXPECT_NEAR(c.engine->producedTorqueAsNM, 300.0f, 0.01f);
    EXPECT_FLOAT_EQ(c.engine->multiplier, 1.0f);
}

TEST_F(EngineTest, StoppedEngineWindsDownToZero) {
    TestCar c = buildCar(*runtime);
    frames(1);
    c.engine->StopEngine();
    frames(100);
    // The target reaches exactly 0, while engineRPM trails it and is asked to be within 1 RPM
    // after these two seconds.
    EXPECT_EQ(c.engine->wantedEngineRPMRaw, 0.0f);
    EXPECT_NEAR(c.engine->engineRPM, 0.0f, 1.0f);
    EXPECT_EQ(c.engine->fuelInput, 0.0f);
}

// ---- start --------------------------------------------------------------------

TEST_F(EngineTest, StartTakesOneSecond) {
    TestCar c = buildCar(*runtime);
    frames(1);
    // The engine is already running after the first frame and would ignore a start, so it is
    // stopped first.
    c.engine->StopEngine();
    c.engine->StartEngine();
    EXPECT_TRUE(c.engine->engineStarting);
    EXPECT_FALSE(c.engine->engineRunning);

    // The two checks stand on either side of the one-second delay, which leaves the exact frame of
    // the change open to rounding.
    frames(45); // 0.9 s
    EXPECT_TRUE(c.engine->engineStarting);
    EXPECT_FALSE(c.engine->engineRunning);

    frames(10); // 1.1 s
    EXPECT_FALSE(c.engine->engineStarting);
    EXPECT_TRUE(c.engine->engineRunning);
}

TEST_F(EngineTest, StartIsIgnoredWhileRunning) {
    TestCar c = buildCar(*runtime);
    frames(1);
    c.engine->StartEngine();
    EXPECT_FALSE(c.engine->engineStarting);
    EXPECT_TRUE(c.engine->engineRunning);
}

// ---- rev limiter --------------------------------------------------------------

TEST_F(EngineTest, RevLimiterCutsFuelForThirtyPercentOfEachCycle) {
    platform::Time::setFixedDeltaTime(10.0f); // frames only: the RPM stays where it is put
    TestCar c = buildCar(*runtime);
    c.car->throttleInput_P = 1.0f;
    // The RPM and its target start together at the maximum, where the limiter is at work from the
    // first tick.
    c.engine->engineRPM = c.engine->wantedEngineRPMRaw = 7000.0f;

    const float frame = 0.001f;
    const int count = 2000; // 30 cycles of 1/15 s
    int cut = 0;
    for (int i = 0; i < count; ++i) {
        // Read before the tick because a cut lowers the target during it: 20000 RPM per second
        // over 0.001 s takes off 20 RPM.
        const float wantedBefore = c.engine->wantedEngineRPMRaw;
        runtime->tick(frame);
        if (c.engine->cutFuel) {
            ++cut;
            EXPECT_EQ(c.engine->fuelInput, 0.0f);
            EXPECT_NEAR(wantedBefore - c.engine->wantedEngineRPMRaw, 20000.0f * frame, 1e-3f);
        } else {
            EXPECT_EQ(c.engine->fuelInput, 1.0f);
        }
    }
    // Thirty percent of 2000 ticks is 600, and the tolerance accepts 560 to 640, since the frames
    // do not divide the cycles evenly.
    EXPECT_NEAR(static_cast<float>(cut) / count, 0.3f, 0.02f);
}

TEST_F(EngineTest, RevLimiterRestsBelowItsThreshold) {
    platform::Time::setFixedDeltaTime(10.0f);
    TestCar c = buildCar(*runtime);
    c.car->throttleInput_P = 1.0f;
    c.engine->engineRPM = 7000.0f;
    runtime->tick(0.001f);
    // Without a cut to begin with, the checks below would pass even if the limiter had never
    // acted.
    ASSERT_TRUE(c.engine->cutFuel);

    // At 101 RPM under the maximum the limiter no longer acts: fuel returns in the same tick and
    // the timer is back at 0, so the next cut begins with a new cycle.
    c.engine->engineRPM = 6899.0f;
    runtime->tick(0.001f);
    EXPECT_FALSE(c.engine->cutFuel);
    EXPECT_EQ(c.engine->revLimiterTimer, 0.0f);
    EXPECT_EQ(c.engine->fuelInput, 1.0f);
}

TEST_F(EngineTest, RevLimiterWithZeroFrequencyCutsWithoutInfinity) {
    platform::Time::setFixedDeltaTime(10.0f);
    TestCar c = buildCar(*runtime);
    c.car->throttleInput_P = 1.0f;
    // The cycle length is one over the frequency, which has no finite value at 0. The fuel then
    // stays cut, and the target has to remain a finite number.
    c.engine->revLimiterCutFrequency = 0.0f;
    c.engine->engineRPM = 7000.0f;
    frames(10, 0.001f);
    EXPECT_TRUE(c.engine->cutFuel);
    EXPECT_TRUE(std::isfinite(c.engine->wantedEngineRPMRaw));
}

// ---- revving ----------------------------------------------------------------------

TEST_F(EngineTest, PressedClutchWithoutThrottleSettlesNearIdle) {
    TestCar c = buildCar(*runtime);
    c.clutch->automaticClutch = false; // stays pressed (1)
    // Starting far above idle makes the engine come down by itself. After ten seconds it may still
    // be off by 15 percent of idle, about 112 RPM for an idle of 750.
    c.engine->engineRPM = c.engine->wantedEngineRPMRaw = 5000.0f;
    frames(500);
    EXPECT_NEAR(c.engine->engineRPM, c.engine->minEngineRPM, 0.15f * c.engine->minEngineRPM);
}

TEST_F(EngineTest, PressedClutchWithFullThrottleRevsToTheLimiter) {
    TestCar c = buildCar(*runtime);
    c.clutch->automaticClutch = false;
    c.car->throttleInput_P = 1.0f;
    frames(150);
    // The limiter keeps cutting fuel near the top, so the RPM swings below 7000 and the lower
    // bound leaves room for that. The target itself may pass the maximum by 100 at most.
    EXPECT_GT(c.engine->engineRPM, 6500.0f);
    EXPECT_LE(c.engine->wantedEngineRPMRaw, c.engine->maxEngineRPM + 100.0f);
}

TEST_F(EngineTest, ZeroInertiaInDataFollowsTheTargetAtOnce) {
    TestCar c = buildCar(*runtime);
    // Inertia is what makes the RPM lag behind its target. At zero there is no lag, so both must
    // be exactly equal, and the finite check would catch a division by the inertia.
    c.engine->engineInertia = 0.0f;
    c.clutch->automaticClutch = false;
    c.car->throttleInput_P = 1.0f;
    frames(20);
    EXPECT_TRUE(std::isfinite(c.engine->engineRPM));
    EXPECT_EQ(c.engine->engineRPM, c.engine->wantedEngineRPMRaw);
    EXPECT_GT(c.engine->engineRPM, c.engine->minEngineRPM);
}

TEST_F(EngineTest, EngagedClutchPullsTheRPMToTheDrivenWheels) {
    TestCar c = buildCar(*runtime);
    // Input 0 means fully engaged, the opposite of the pressed clutch in the tests above, so the
    // wheels decide the engine speed.
    c.clutch->OverrideInput(0.0f);
    frames(1);
    // Rear wheels at 200 RPM in first gear: 200 × 4.35 × final drive.
    const float expected = 200.0f * 4.35f * c.differential->finalDriveRatio;
    // With a final drive of about 4.53 the expected value is near 3940 RPM. The spin of the driven
    // pair, wheels 2 and 3, is written again before each frame, because the simulation would
    // otherwise change it while the engine is still closing in.
    for (int i = 0; i < 200; ++i) {
        for (int w = 2; w < 4; ++w) c.physicsWheel(w)->state().spin = spinForRPM(200.0f);
        frames(1);
    }
    EXPECT_NEAR(c.engine->engineRPM, expected, 0.05f * expected);
}

// ---- output record -------------------------------------------------------------------

TEST_F(EngineTest, MissingOutputRecordIsRecreatedAndStillDelivered) {
    TestCar c = buildCar(*runtime);
    frames(1);
    holdAt(*c.engine, 4000.0f);
    // The record disappears between two frames, so the engine has to make a new one and still hand
    // its 200 N·m to the clutch within the same frame.
    c.engine->output.reset();
    frames(1);
    ASSERT_NE(c.engine->output, nullptr);
    EXPECT_NEAR(c.clutch->receivedTorqueAsNM, 200.0f, 0.01f);
    EXPECT_EQ(c.engine->output->RPM, 0.0f);
}

// ---- final drive from top speed ------------------------------------------------------

TEST_F(EngineTest, CreationDerivesTheFinalDriveFromTopSpeed) {
    // No frame is run here: the ratio is already derived when the car has been built.
    TestCar c = buildCar(*runtime);
    // 2π × 0.35 m × (7000 / 0.85) RPM × 60 / 1000 / 240 km/h
    EXPECT_NEAR(c.differential->finalDriveRatio, 4.53f, 0.005f);
}

struct FinalDriveCase {
    const char* name;
    float lastRatio;
    float maximumSpeed; // km/h
    float expected;
};

// The ratio is inversely proportional to the top speed and to the last gear's ratio. Halving 240
// km/h doubles 4.5276 to 9.0552, and a last ratio of 1 gives 4.5276 × 0.85 = 3.8485. A zero in
// either place would be a divisor, so the old ratio stays.
TEST_F(EngineTest, FinalDriveFromTopSpeed) {
    const FinalDriveCase cases[] = {
        {"defaults", 0.85f, 240.0f, 4.5276f},
        {"half the top speed", 0.85f, 120.0f, 9.0552f},
        {"last ratio 1", 1.0f, 240.0f, 3.8485f},
        {"last ratio 0 keeps the ratio", 0.0f, 240.0f, 3.73f},
        {"top speed 0 keeps the ratio", 0.85f, 0.0f, 3.73f},
    };
    for (const FinalDriveCase& k : cases) {
        TestCar c = buildCar(*runtime);
        c.gearbox->gearRatios.back() = k.lastRatio;
        c.engine->maximumSpeed = k.maximumSpeed;
        // Creation has already derived a ratio, so a known value is put in its place. The two zero
        // cases must still find 3.73 after the update.
        c.differential->finalDriveRatio = 3.73f;
        c.engine->UpdateMaximumSpeed();
        EXPECT_NEAR(c.differential->finalDriveRatio, k.expected, 0.001f) << k.name;
        runtime->destroyImmediate(c.root);
    }
}

TEST_F(EngineTest, NewTopSpeedReachesTheDifferentialInTheNextFrame) {
    TestCar c = buildCar(*runtime);
    frames(1);
    // UpdateMaximumSpeed is not called here: the next frame notices the changed field by itself,
    // doubles the ratio for half the speed and records the new value in maximumSpeed_Old.
    c.engine->maximumSpeed = 120.0f;
    frames(1);
    EXPECT_NEAR(c.differential->finalDriveRatio, 9.055f, 0.005f);
    EXPECT_EQ(c.engine->maximumSpeed_Old, 120.0f);
}

TEST_F(EngineTest, FinalDriveIgnoresInactiveAndUnconnectedDifferentials) {
    TestCar c = buildCar(*runtime);
    platform::Object* spare = makeChild(*runtime, *c.root, "SpareDifferential");
    VEKO_Differential* unconnected = spare->addComponent<VEKO_Differential>();
    // With the connected differential inactive and the spare one connected to nothing, the update
    // has no differential to write to. Both must still read 3.73, the one put there below and the
    // other from its own default.
    c.differential->object().setActive(false);
    c.differential->finalDriveRatio = 3.73f;
    c.engine->UpdateMaximumSpeed();
    EXPECT_EQ(c.differential->finalDriveRatio, 3.73f);
    EXPECT_EQ(unconnected->finalDriveRatio, 3.73f);
}

TEST_F(EngineTest, FinalDriveKeptWithoutMeasurableWheels) {
    // The calculation needs a wheel radius, and without physics wheels there is none to measure,
    // so the default ratio survives creation.
    TestCar c = buildCar(*runtime, {.physicsWheels = false});
    EXPECT_EQ(c.differential->finalDriveRatio, 3.73f);
}

TEST_F(EngineTest, TopSpeedFromTheDrivetrain) {
    TestCar c = buildCar(*runtime);
    c.differential->finalDriveRatio = 4.5276f;
    // Cleared so that the 240 has to come from the calculation, which is the reverse of the
    // final-drive one: the ratio of 4.5276 derived from 240 km/h leads back to 240.
    c.engine->maximumSpeed = 0.0f;
    c.engine->RetrieveMaximumSpeed();
    EXPECT_NEAR(c.engine->maximumSpeed, 240.0f, 0.05f);
    EXPECT_EQ(c.engine->maximumSpeed_Old, c.engine->maximumSpeed);

    // Zero ratios leave the top speed alone instead of dividing by them.
    c.differential->finalDriveRatio = 0.0f;
    c.engine->RetrieveMaximumSpeed();
    EXPECT_NEAR(c.engine->maximumSpeed, 240.0f, 0.05f);
    // The final drive is restored first, so that the last gear's ratio is the one zero in this
    // step.
    c.differential->finalDriveRatio = 4.5276f;
    c.gearbox->gearRatios.back() = 0.0f;
    c.engine->RetrieveMaximumSpeed();
    EXPECT_NEAR(c.engine->maximumSpeed, 240.0f, 0.05f);
}

// ---- override and reset -------------------------------------------------------------

TEST_F(EngineTest, OverriddenRPMIsHeldUntilReleased) {
    TestCar c = buildCar(*runtime);
    // Full throttle would push the RPM away from 3000, which makes twenty unchanged frames proof
    // of the override. Once released, the same throttle moves it.
    c.car->throttleInput_P = 1.0f;
    c.engine->OverrideRPM(3000.0f);
    frames(20);
    EXPECT_EQ(c.engine->engineRPM, 3000.0f);
    EXPECT_EQ(c.engine->wantedEngineRPMRaw, 3000.0f);

    c.engine->DisableOverride();
    frames(20);
    EXPECT_NE(c.engine->engineRPM, 3000.0f);
}

TEST_F(EngineTest, ReenablingResetsTheRuntimeState) {
    TestCar c = buildCar(*runtime);
    c.car->throttleInput_P = 1.0f;
    // Full throttle, a multiplier and an override carry the state away from its starting values,
    // so the reset has something to undo.
    frames(30);
    c.engine->SetTorqueMultiplier(2.0f);
    c.engine->OverrideRPM(5000.0f);
    // The reset takes place within these two calls, as no frame runs before the checks.
    c.engine->setEnabled(false);
    c.engine->setEnabled(true);

    EXPECT_EQ(c.engine->engineRPM, c.engine->minEngineRPM);
    EXPECT_EQ(c.engine->wantedEngineRPMRaw, c.engine->minEngineRPM);
    EXPECT_EQ(c.engine->engineVelocity, 0.0f);
    EXPECT_EQ(c.engine->multiplier, 1.0f);
    EXPECT_EQ(c.engine->fuelInput, 0.0f);
    EXPECT_EQ(c.engine->producedTorqueAsNM, 0.0f);
    EXPECT_EQ(c.engine->sensitiveEngineInertia, c.engine->engineInertia);
    EXPECT_TRUE(c.engine->engineRunning);
    EXPECT_TRUE(c.engine->overrideEngineRPM) << "a reset does not release an override";
}

// ---- switches that ship off, and limits the other tests do not reach ----------------

TEST_F(EngineTest, WithoutTheRevLimiterTheTargetStopsAHundredAboveTheMaximum) {
    TestCar c = buildCar(*runtime);
    c.engine->engineRevLimiter = false;
    c.clutch->automaticClutch = false; // pressed: nothing holds the engine back
    c.car->throttleInput_P = 1.0f;
    frames(300);
    EXPECT_FALSE(c.engine->cutFuel);
    // Without a fuel cut the target climbs to its own ceiling, 7000 + 100 = 7100 RPM, and the RPM
    // follows from below.
    EXPECT_FLOAT_EQ(c.engine->wantedEngineRPMRaw, c.engine->maxEngineRPM + 100.0f);
    EXPECT_LE(c.engine->engineRPM, c.engine->maxEngineRPM + 100.0f);
}

TEST_F(EngineTest, TurboBlowsOffOnlyOnTheStepTheThrottleLifts) {
    TestCar c = buildCar(*runtime);
    c.engine->turboCharged = true;
    frames(1);
    holdAt(*c.engine, 6000.0f);
    frames(100); // full boost
    ASSERT_GT(c.engine->turboChargePsi, c.engine->turboBlowOffMinPsi);
    EXPECT_FALSE(c.engine->turboBlowOut) << "not while the throttle is held";

    // The valve opens in the step in which the fuel drops while there is enough boost. In the
    // following step the fuel is already at 0, so there is no new lift and the flag clears.
    c.engine->fuelInput = 0.0f; // lift
    frames(1);
    EXPECT_TRUE(c.engine->turboBlowOut);
    frames(1);
    EXPECT_FALSE(c.engine->turboBlowOut) << "one step only";

    // Lifting with too little boost blows nothing off.
    c.engine->turboChargePsi = c.engine->turboBlowOffMinPsi * 0.5f;
    c.engine->fuelInput = 1.0f;
    frames(1);
    // The fuel was back on for one frame, which makes the next drop count as a lift. The boost is
    // emptied just before it, so the pressure condition is what fails.
    c.engine->turboChargePsi = 0.0f;
    c.engine->fuelInput = 0.0f;
    frames(1);
    EXPECT_FALSE(c.engine->turboBlowOut);
}

TEST_F(EngineTest, KnockTakesThirtyPercentOfTheTorqueAtFullKnock) {
    TestCar c = buildCar(*runtime);
    c.engine->enableKnockDetection = true;
    frames(1);
    for (const float knock : {0.0f, 0.5f, 1.0f}) {
        holdAt(*c.engine, 4000.0f); // peak: 200 N·m before knock
        c.engine->knockFactor = knock;
        frames(1);
        // Full knock leaves 200 × 0.7 = 140 N·m and half knock 200 × 0.85 = 170.
        EXPECT_NEAR(c.engine->producedTorqueAsNM, 200.0f * (1.0f - 0.3f * knock), 0.01f) << "knock " << knock;
    }
}

TEST_F(EngineTest, DynamicAccelerationSlowsTheRevUpUnderLoad) {
    struct Case {
        float throttle;
        float factor; // of the base rate
    };
    // The factor falls in a straight line with the load, from 1.2 at none to 0.7 at full: at half
    // throttle 1.2 - 0.5 × 0.5 = 0.95.
    const Case cases[] = {{0.0f, 1.2f}, {0.5f, 0.95f}, {1.0f, 0.7f}};
    for (const Case& k : cases) {
        TestCar c = buildCar(*runtime);
        c.engine->enableDynamicAcceleration = true; // read at the first start
        c.engine->engineAccelerationRate = 2.0f;
        c.clutch->automaticClutch = false;          // pressed: the load is the throttle alone
        c.car->throttleInput_P = k.throttle;
        // Several frames show that the rate is worked out from the stored base each time. If it
        // were scaled from its own last value, the factor would pile up.
        frames(3);
        EXPECT_FLOAT_EQ(c.engine->baseEngineAccelerationRate, 2.0f);
        EXPECT_NEAR(c.engine->engineAccelerationRate, 2.0f * k.factor, 1e-4f) << "throttle " << k.throttle;
        runtime->destroyImmediate(c.root);
    }
}

// Holds the car's road speed for the current gear where the test puts it.
class GearSpeedStandIn : public platform::Component {
    PLATFORM_COMPONENT(GearSpeedStandIn)
public:
    // The car writes its own target earlier in the step, so this value has to come after it to
    // last, and before the engine to be read in the same step.
    int executionPriority() const override { return -7; } // after the car, before the engine
    float target = 100.0f;                                // km/h
    void onPhysicsStep() override { getComponent<VEKO_CarController>()->targetWheelSpeedForCurrentGear = target; }
};

TEST_F(EngineTest, WheelsFarOverTheGearsSpeedGetTheEnginesFeedback) {
    TestCar c = buildCar(*runtime);
    c.root->addComponent<GearSpeedStandIn>();
    // An engaged clutch and a gear fixed by override keep the engine tied to the wheels, with no
    // shift coming between the cases.
    c.clutch->OverrideInput(0.0f);
    c.gearbox->OverrideGear(1, 1.0f, VEKO_Gearbox::GearState::InForwardGear);
    // The driven wheels' own steps stay off, so the feedback they were given stays readable.
    for (int w = 2; w < 4; ++w) c.wheels[w]->setEnabled(false);
    frames(1);
    struct Case {
        float over;      // wheel speed as a multiple of the gear's speed
        float intensity; // smoothstep of (excess - 0.1) / 0.7
    };
    // Against a gear speed of 100 km/h, 1.5 is an excess of 0.5: t = 0.4 / 0.7 = 0.571, and t² ×
    // (3 - 2t) = 0.606. An excess of up to 0.1 gives nothing, 1.0 lies past the end of the ramp
    // and gives 1, and wheels slower than the gear get none.
    const Case cases[] = {{1.05f, 0.0f}, {1.1f, 0.0f}, {1.5f, 0.6064f}, {2.0f, 1.0f}, {0.5f, 0.0f}};
    for (const Case& k : cases) {
        for (int w = 2; w < 4; ++w) {
            // Cleared for each case, so that an expected 0 or 1 cannot be left over from the case
            // before.
            c.wheels[w]->negativeFeedbackIntensity = 0.0f;
            c.wheels[w]->wheelRPM2Speed = (w == 2 ? 100.0f : -100.0f) * k.over; // either direction counts
        }
        frames(1);
        for (int w = 2; w < 4; ++w)
            EXPECT_NEAR(c.wheels[w]->negativeFeedbackIntensity, k.intensity, 1e-3f) << k.over << "x, wheel " << w;
    }
}

} // namespace
