// The driving aids, body forces, nitrous, limiter, presets, tyre state and
// recorder on a real car (the authored hatch on flat asphalt).

#include "GameTest.h"

#include "Base/VEKO_Singleton.h"
#include "Data Assets/VEKO_Records.h"
#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Data Assets/VEKO_Settings.h"
#include "Inputs/VEKO_InputManager.h"
#include "Inputs/VEKO_Inputs.h"
#include "Manager/VEKO.h"
#include "Vehicle/VEKO_AeroDynamics.h"
#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_FuelTank.h"
#include "Vehicle/VEKO_Gearbox.h"
#include "Vehicle/VEKO_Input.h"
#include "Vehicle/VEKO_Limiter.h"
#include "Vehicle/VEKO_Nos.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_Recorder.h"
#include "Vehicle/VEKO_SpeedLimiter.h"
#include "Vehicle/VEKO_Stability.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/Object.h"
#include "platform/data/Resources.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

#include <cmath>
#include <string>

namespace {

using platform::Object;
using platform::Vec3;

constexpr float kStep = 0.02f; // s

class BodyAndAidsTest : public game_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ground();
        const Object* prototype = platform::Resources::loadTemplate("CityHatch");
        ASSERT_NE(prototype, nullptr);
        car = VEKO::SpawnVKO(prototype, Vec3(0, 0.2f, 0), platform::Quat::identity(), true, true, true);
        ASSERT_NE(car, nullptr);
        auto shared = std::make_shared<VEKO_Inputs>();
        VEKO_Singleton<VEKO_InputManager>::Instance()->OverrideInputs(shared);
        record = shared.get();
        steps(10);
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) runtime->tick(kStep);
    }
    VEKO_Stability& stability() { return *car->Stability(); }
    VEKO_OtherAddons& addons() { return *car->OtherAddonsManager(); }

    VEKO_CarController* car = nullptr;
    VEKO_Inputs* record = nullptr;
};

TEST_F(BodyAndAidsTest, FullHandbrakeSilencesTheAidsAndPinsTheGroundedFactor) {
    record->throttleInput = 1.0f;
    while (car->speed < 40.0f && runtime->time().time < 20.0f) steps(1);
    record->throttleInput = 0.0f;
    record->brakeInput = 1.0f;
    record->handbrakeInput = 1.0f;
    steps(30);
    EXPECT_FLOAT_EQ(stability().currentStabilityFactor, 0.0f);
    EXPECT_FLOAT_EQ(stability().groundedFactor, 0.35f);
    // The aids may engage, but their cuts have no strength: the brakes stay on.
    for (VEKO_Axle* axle : car->BrakedAxles())
        for (VEKO_WheelCollider* w : {axle->leftWheelCollider.get(), axle->rightWheelCollider.get()})
            EXPECT_GT(w->WheelCollider()->brakeTorque, 0.0f) << w->object().name();
}

// Traction control cuts the drive of wheels that spin the way the car
// drives; locked wheels under braking slip the other way and are left alone.
TEST_F(BodyAndAidsTest, TractionControlActsOnlyOnSlipInTheDrivingDirection) {
    VEKO_Stability& aids = stability();
    aids.ABS = aids.ESP = false;
    aids.engageTCSThreshold = 0.05f;
    record->throttleInput = 1.0f;
    bool cutWhileSpinning = false;
    while (car->speed < 50.0f && runtime->time().time < 20.0f) {
        steps(1);
        cutWhileSpinning = cutWhileSpinning || aids.TCSEngaged;
    }
    EXPECT_TRUE(cutWhileSpinning);
    record->throttleInput = 0.0f;
    record->brakeInput = 1.0f;
    bool cutWhileLocked = false, locked = false;
    while (car->absoluteSpeed() > 5.0f && runtime->time().time < 40.0f) {
        steps(1);
        // Once every driven wheel reads a slide against the travel.
        bool allSliding = true;
        for (VEKO_Axle* axle : car->PoweredAxles())
            for (VEKO_WheelCollider* w : {axle->leftWheelCollider.get(), axle->rightWheelCollider.get()})
                allSliding = allSliding && w->_filteredForwardSlip < -0.5f;
        locked = locked || allSliding;
        if (allSliding) cutWhileLocked = cutWhileLocked || aids.TCSEngaged;
    }
    EXPECT_TRUE(locked);
    EXPECT_FALSE(cutWhileLocked);
}

TEST_F(BodyAndAidsTest, CentreOfMassWithoutShapesSitsQuarterMetreBelowTheModule) {
    Object* bare = runtime->createObject("Bare");
    auto* aero = bare->addComponent<VEKO_AeroDynamics>();
    EXPECT_EQ(aero->COM()->localPosition(), Vec3(0.0f, -0.25f, 0.0f));
    // On the authored car: 30 % up its shapes.
    const Vec3 com = car->AeroDynamics()->COM()->localPosition();
    EXPECT_GT(com.y, 0.2f);
    EXPECT_LT(com.y, 0.6f);
}

// In the air only drag acts: (0.5 − 0.465·min(1, |z|/80)) × |z| × airResistance,
// which bottoms out at 0.035 × |z| × airResistance from 80 m/s on.
TEST_F(BodyAndAidsTest, AirDragCoefficientFallsWithSpeedAndBottomsOutAbove80) {
    VEKO_AeroDynamics& aero = *car->AeroDynamics();
    aero.autoReset = false;
    platform::Rigidbody& body = *car->Rigid();
    body.setDrag(0.0f);
    aero.defaultDrag = 0.0f;
    body.setUseGravity(false);
    for (float speed : {40.0f, 100.0f, 120.0f}) {
        SCOPED_TRACE(speed);
        body.teleport(Vec3(0, 50, 0), platform::Quat::identity());
        body.setVelocity(Vec3(0, 0, speed));
        body.setAngularVelocity(Vec3::zero());
        runtime->tick(kStep); // the wheels leave the ground
        const float before = body.velocity().z;
        runtime->tick(kStep);
        const float coefficient = 0.5f - 0.465f * std::min(1.0f, before / 80.0f);
        const float expected = coefficient * before * aero.airResistance / body.mass(); // m/s²
        EXPECT_NEAR((before - body.velocity().z) / kStep, expected, 0.02f * expected);
    }
}

// Rolling resistance, wheelResistance × 50 N when coasting, is gone at full
// throttle. Measured as what the coefficient adds to the car's slowing, with
// the engine off so the pedal drives nothing.
TEST_F(BodyAndAidsTest, RollingResistanceVanishesAtFullThrottle) {
    car->KillEngine();
    VEKO_AeroDynamics& aero = *car->AeroDynamics();
    aero.airResistance = 0.0f;
    auto slowing = [&](float throttle, float resistance) {
        aero.wheelResistance = resistance;
        record->throttleInput = throttle;
        car->Rigid()->teleport(Vec3(0, 0.05f, 0), platform::Quat::identity());
        car->Rigid()->setVelocity(Vec3(0, 0, 10.0f));
        steps(25);
        const float before = car->Rigid()->velocity().z;
        steps(25);
        return (before - car->Rigid()->velocity().z) / (25 * kStep); // m/s²
    };
    // 500 N on the body; the spinning wheels' inertia takes a share of it.
    const float expected = 10.0f * 50.0f / car->Rigid()->mass();
    EXPECT_NEAR(slowing(0.0f, 10.0f) - slowing(0.0f, 0.0f), expected, 0.25f * expected);
    EXPECT_NEAR(slowing(1.0f, 10.0f) - slowing(1.0f, 0.0f), 0.0f, 0.05f * expected);
}

TEST_F(BodyAndAidsTest, NitrousRefillsTwoSecondsAfterUseAtOneSecondPerSecond) {
    VEKO_Nos& nos = *addons().Nos();
    record->throttleInput = 1.0f;
    record->nosInput = 1.0f;
    steps(50); // 1 s of use
    EXPECT_NEAR(nos.timer, nos.durationTime - 1.0f, 0.05f);
    record->nosInput = 0.0f;
    steps(50); // 1 s after: still waiting
    EXPECT_NEAR(nos.timer, nos.durationTime - 1.0f, 0.05f);
    steps(75); // 2.5 s after: 0.5 s regained
    EXPECT_NEAR(nos.timer, nos.durationTime - 0.5f, 0.1f);
    EXPECT_NEAR(nos.amount, nos.timer / nos.durationTime, 1e-5f);
}

TEST_F(BodyAndAidsTest, NitrousBoostIsTheSameAtAnyFrameRate) {
    // Several frames per physics step must not compound the multiplier.
    VEKO_Engine& engine = *car->Engine();
    record->throttleInput = 1.0f;
    record->nosInput = 1.0f;
    for (int i = 0; i < 5; ++i) runtime->tick(kStep / 5.0f);
    EXPECT_LE(engine.multiplier, addons().Nos()->torqueMultiplier + 1e-4f);
}

TEST_F(BodyAndAidsTest, LimiterEntriesOfZeroOrBelowNeverLimit) {
    VEKO_Limiter& limiter = *addons().Limiter();
    for (float limit : {15.0f, -1.0f, 0.0f}) {
        SCOPED_TRACE(limit);
        limiter.limitSpeedAtGear.assign(8, limit);
        limiter.limitingNow = false;
        record->throttleInput = 1.0f;
        bool limited = false;
        float fastest = 0.0f;
        for (int i = 0; i < 200; ++i) {
            steps(1);
            limited = limited || limiter.limitingNow;
            fastest = std::max(fastest, car->absoluteSpeed());
        }
        EXPECT_EQ(limited, limit > 0.0f);
        if (limit > 0.0f)
            EXPECT_LT(fastest, limit + 5.0f);
        else
            EXPECT_GT(fastest, 30.0f);
        // Stopped on a pedal short of the one that engages reverse at a standstill.
        record->throttleInput = 0.0f;
        record->brakeInput = 0.7f;
        steps(200);
        record->brakeInput = 0.0f;
    }
}

TEST_F(BodyAndAidsTest, APresetIndexOutsideTheListKeepsTheCurrentPreset) {
    VEKO_Settings& settings = *VEKO_RuntimeSettings::VEKOSettingsInstance();
    VEKO::SetBehavior("arcade");
    ASSERT_EQ(settings.behaviorSelectedIndex, 1);
    for (int index : {7, -1}) {
        VEKO::SetBehavior(index);
        EXPECT_EQ(settings.behaviorSelectedIndex, 1);
        EXPECT_NE(settings.SelectedBehaviorType(), nullptr);
    }
    EXPECT_TRUE(log.contains(platform::LogLevel::Warning,
                             "Behavior preset index 7 is outside the preset list; the current preset stays."));
}

TEST_F(BodyAndAidsTest, RecordingFiveStepsSavesAClipOfFiveSamplesOfEachKind) {
    VEKO_Records* records = VEKO_Records::Instance();
    ASSERT_NE(records, nullptr);
    const size_t before = records->records.size();
    VEKO::StartStopRecord(car);
    steps(5);
    VEKO::StartStopRecord(car);
    ASSERT_EQ(records->records.size(), before + 1);
    const VEKO_Recorder::RecordedClip& clip = records->records.back();
    EXPECT_EQ(clip.inputs.size(), 5u);
    EXPECT_EQ(clip.transforms.size(), 5u);
    EXPECT_EQ(clip.rigids.size(), 5u);
    EXPECT_EQ(clip.recordName, std::to_string(before) + "_" + car->object().name());
    EXPECT_TRUE(log.contains(platform::LogLevel::Info, "Record saved!"));
}

// A forgotten recording stops by itself, and the records asset keeps only
// the newest clips.
TEST_F(BodyAndAidsTest, RecordingsAreBoundedInLengthAndInNumber) {
    VEKO_Recorder& recorder = *addons().Recorder();
    VEKO_Records& records = *VEKO_Records::Instance();
    recorder.maxRecordSeconds = 5 * kStep;
    recorder.maxKeptClips = 2;
    for (int i = 0; i < 3; ++i) {
        VEKO::StartStopRecord(car);
        steps(20);
        EXPECT_EQ(recorder.mode, VEKO_Recorder::RecorderMode::Neutral); // stopped on its own
        EXPECT_EQ(recorder.recorded->inputs.size(), 5u);
    }
    ASSERT_EQ(records.records.size(), 2u);
    EXPECT_EQ(records.records.back().recordName, recorder.recorded->recordName);
    EXPECT_NE(records.records.front().recordName, records.records.back().recordName); // numbers stay unique
}

TEST_F(BodyAndAidsTest, AResetDuringReplayEndsItAndGivesTheCarBack) {
    VEKO_Recorder& recorder = *addons().Recorder();
    VEKO::StartStopRecord(car);
    steps(20);
    VEKO::StartStopRecord(car);
    VEKO::StartStopReplay(car);
    steps(2);
    ASSERT_EQ(recorder.mode, VEKO_Recorder::RecorderMode::Play);
    EXPECT_TRUE(car->Inputs()->overridePlayerInputs);
    recorder.Reload();
    steps(2);
    EXPECT_EQ(recorder.mode, VEKO_Recorder::RecorderMode::Neutral);
    EXPECT_FALSE(car->Inputs()->overridePlayerInputs);
    EXPECT_FALSE(car->Gearbox()->overrideGear);
}

// A replay ends when asked, by playing again or through the stop
// operation: the car is the player's again and stays where it is.
TEST_F(BodyAndAidsTest, PlayingAgainOrStoppingEndsAReplayAtOnce) {
    VEKO_Recorder& recorder = *addons().Recorder();
    VEKO::StartStopRecord(car);
    record->throttleInput = 1.0f;
    steps(100);
    VEKO::StartStopRecord(car);
    record->throttleInput = 0.0f;
    for (const char* how : {"play again", "stop"}) {
        SCOPED_TRACE(how);
        VEKO::StartStopReplay(car);
        steps(10);
        ASSERT_EQ(recorder.mode, VEKO_Recorder::RecorderMode::Play);
        if (std::string(how) == "stop")
            VEKO::StopRecordReplay(car);
        else
            VEKO::StartStopReplay(car);
        EXPECT_EQ(recorder.mode, VEKO_Recorder::RecorderMode::Neutral);
        EXPECT_FALSE(car->Inputs()->overridePlayerInputs);
        EXPECT_FALSE(car->Inputs()->overrideExternalInputs);
        EXPECT_FALSE(car->Gearbox()->overrideGear);
        // The recorded run is not driven on: the car coasts and brakes to a stop.
        record->brakeInput = 0.7f;
        steps(150);
        record->brakeInput = 0.0f;
        EXPECT_EQ(recorder.mode, VEKO_Recorder::RecorderMode::Neutral);
        EXPECT_LT(car->absoluteSpeed(), 1.0f);
    }
}

TEST_F(BodyAndAidsTest, AReplayedRunEndsWhereTheRecordedOneDid) {
    VEKO_Recorder& recorder = *addons().Recorder();
    VEKO::StartStopRecord(car);
    record->throttleInput = 1.0f;
    steps(100);
    record->throttleInput = 0.3f;
    record->steerInput = 0.5f;
    steps(100);
    VEKO::StartStopRecord(car);
    const Vec3 recordedEnd = car->transform().position();
    ASSERT_EQ(recorder.recorded->transforms.size(), 200u);
    record->throttleInput = 0.0f;
    record->steerInput = 0.0f;
    VEKO::StartStopReplay(car);
    while (recorder.mode == VEKO_Recorder::RecorderMode::Play && runtime->time().time < 30.0f) steps(1);
    // The wheels' own spin is not replayed, so the path may drift by about one
    // step of travel over a 4 s, 14 m run.
    EXPECT_LT((car->transform().position() - recordedEnd).magnitude(), 0.2f);
}

// Two cars with different damping pass through a speed-limit zone: each
// gets its own damping back when it leaves.
TEST_F(BodyAndAidsTest, ASpeedLimitZoneGivesEachCarItsOwnDampingBack) {
    const Object* prototype = platform::Resources::loadTemplate("CityHatch");
    VEKO_CarController* other = VEKO::SpawnVKO(prototype, Vec3(6, 0.2f, 0), platform::Quat::identity(), false, true, true);
    ASSERT_NE(other, nullptr);
    car->Rigid()->setDrag(0.05f);
    other->Rigid()->setDrag(0.3f);
    Object* zone = runtime->createObject("Zone");
    auto* volume = zone->addComponent<platform::BoxCollider>();
    volume->size = Vec3(30, 5, 30);
    volume->setTrigger(true);
    auto* limiter = zone->addComponent<VEKO_SpeedLimiter>();
    record->throttleInput = 1.0f;
    steps(50);
    EXPECT_NE(car->Rigid()->drag(), 0.05f); // raised with speed inside
    car->Rigid()->teleport(Vec3(0, 0.2f, 100), platform::Quat::identity());
    other->Rigid()->teleport(Vec3(6, 0.2f, 100), platform::Quat::identity());
    steps(3);
    EXPECT_FLOAT_EQ(car->Rigid()->drag(), 0.05f);
    EXPECT_FLOAT_EQ(other->Rigid()->drag(), 0.3f);
    EXPECT_TRUE(limiter->defaultDrag == 0.05f || limiter->defaultDrag == 0.3f);
}

TEST_F(BodyAndAidsTest, ADetachedWheelFallsAwayAndComesBackWithTheRepair) {
    VEKO_WheelCollider& wheel = *car->AllWheelColliders().front().get();
    wheel.Deflate();
    wheel.DetachWheel();
    ASSERT_FALSE(wheel.PhysicsWheelEnabled());
    EXPECT_FALSE(wheel.wheelModel.get()->activeSelf());
    wheel.AddMotorTorque(500.0f);
    EXPECT_EQ(wheel.motorTorque, 0.0f); // no torque while detached
    steps(25);
    EXPECT_FALSE(wheel.wheelModel.get()->activeSelf()); // alignment keeps it hidden
    // The loose copy lies in the scene with a body and a shape to land on.
    const Object* shape = runtime->findByName("MeshCollider");
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(shape->parent(), nullptr);
    const auto* loose = shape->parent()->getComponent<platform::Rigidbody>();
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->interpolation(), platform::RigidbodyInterpolation::Interpolate) << "drawn like the car";
    EXPECT_LT(shape->parent()->position().y, 2.0f);

    wheel.OnRepair();
    EXPECT_TRUE(wheel.PhysicsWheelEnabled());
    EXPECT_TRUE(wheel.wheelModel.get()->activeSelf());
    EXPECT_FALSE(wheel.deflated);
}

// The drift model's yaw cap is authored in degrees per second: 150 °/s pulls
// a 5 rad/s spin down, where the same number read as radians would not.
TEST_F(BodyAndAidsTest, DriftYawCapIsInDegreesPerSecond) {
    float yaw[2] = {0, 0}; // without a cap, with 150 °/s
    for (int capped = 0; capped < 2; ++capped) {
        VEKO::SetBehavior("Drift");
        steps(20);
        stability().steeringHelper = false;
        stability().driftMaxAngularVelocity = capped ? 150.0f : 0.0f;
        car->Rigid()->setAngularVelocity(Vec3(0, 5.0f, 0));
        steps(1);
        yaw[capped] = car->Rigid()->angularVelocity().y;
        car->Rigid()->setAngularVelocity(Vec3::zero());
        steps(20);
    }
    EXPECT_LT(yaw[1], yaw[0] - 0.1f);
}

TEST_F(BodyAndAidsTest, ACarOnItsRoofIsPutUprightAfterJustOverThreeSeconds) {
    platform::Rigidbody& body = *car->Rigid();
    body.teleport(Vec3(0, 1.5f, 0), platform::Quat::euler(0, 30, 180));
    steps(140); // 2.8 s
    EXPECT_LT(car->transform().up().y, 0.0f); // still on its roof
    steps(25);
    EXPECT_GT(car->transform().up().y, 0.9f);
    EXPECT_NEAR(car->transform().eulerAngles().y, 30.0f, 1.0f); // heading kept
}

TEST_F(BodyAndAidsTest, AnEmptyAuthoredTankShowsEmptyInsteadOfDividingByZero) {
    VEKO_FuelTank& tank = *addons().FuelTank();
    tank.fuelTankCapacityDefault = 0.0f;
    tank.fuelTankCapacity = 0.0f;
    tank.stopEngine = false;
    steps(2);
    EXPECT_EQ(tank.fuelTankFillAmount, 0.0f);
    EXPECT_TRUE(car->Engine()->engineRunning);
}

TEST_F(BodyAndAidsTest, AnIdlingEngineBurnsTheIdleThrottleShare) {
    VEKO_FuelTank& tank = *addons().FuelTank();
    steps(50);
    const VEKO_Engine& engine = *car->Engine();
    ASSERT_GT(engine.engineRPM, 100.0f);
    const float x = 0.05f * std::min(1.0f, engine.engineRPM / car->maxEngineRPM);
    EXPECT_NEAR(tank.currentLitersPerHour, tank.baseLitersPerHour + (tank.maxLitersPerHour - tank.baseLitersPerHour) * x, 0.05f);
}

TEST_F(BodyAndAidsTest, EachWheelModelTurnsAboutAPivotOfItsOwn) {
    for (const auto& ref : car->AllWheelColliders()) {
        const VEKO_WheelCollider& wheel = *ref.get();
        const Object* pivot = wheel.wheelModel.get();
        ASSERT_NE(pivot, nullptr);
        ASSERT_EQ(pivot->childCount(), 1u);
        EXPECT_EQ(pivot->name(), "Pivot_" + pivot->child(0)->name());
        EXPECT_NEAR((pivot->child(0)->position() - pivot->position()).magnitude(), 0.0f, 1e-4f);
    }
}

} // namespace
