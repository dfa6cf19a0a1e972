// The AI driver's own arithmetic on a real car standing on a flat ground:
// corner-speed limit, brake thresholds, stopping and reversing, stuck
// recovery, the follower's brake, the speed controller's wind-up bound, and
// the hand-over of the car.

#include "AITestSupport.h"

#include "AI/VEKO_AIBrakeZone.h"
#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_Axles.h"
#include "Vehicle/VEKO_Gearbox.h"
#include "Vehicle/VEKO_Input.h"
#include "Vehicle/VEKO_OtherAddons.h"

#include "platform/physics/Rigidbody.h"

#include <cmath>

namespace {

using namespace ai_test;
using platform::Vec3;
using Behaviour = VEKO_AI::BehaviourType;

class AIDriverTest : public AITest {
protected:
    // A stopped car facing +z with a waypoint far ahead, the controller
    // reduced to its proportional term so one call shows one step.
    void SetUp() override {
        AITest::SetUp();
        navGround();
        car = spawn("CityHatch", Vec3(0, 0.5f, -100));
        ASSERT_NE(car, nullptr);
        loop({Vec3(0, 0, 100), Vec3(0, 0, 150)});
        ai = addAI(*car, Behaviour::FollowWaypoints);
        frames(2, kStep);
        ASSERT_NE(ai->_agent.get(), nullptr);
        ai->ki = ai->kd = 0.0f;
        ai->UpdateDestination();
    }
    // Controls at a forced speed, km/h.
    const VEKO_Inputs& controlsAt(float speed) {
        car->speed = speed;
        ai->ComputeControls();
        return *ai->inputs;
    }
    // Grip that puts the corner-speed limit of a straight path at v km/h.
    static float gripFor(float v) { return (v / 3.6f) * (v / 3.6f) / (9.81f * 1000.0f); }

    VEKO_CarController* car = nullptr;
    VEKO_AI* ai = nullptr;
};

TEST_F(AIDriverTest, CornerSpeedLimitFollowsTheTightestRadius) {
    EXPECT_NEAR(ai->TargetSpeedForRadius(1000.0f), 374.0f, 0.5f);
    EXPECT_NEAR(ai->TargetSpeedForRadius(5.0f), 26.4f, 0.1f);
    EXPECT_NEAR(ai->TargetSpeedForRadius(0.2f), ai->TargetSpeedForRadius(1.0f), 1e-4f) << "radius floored at 1 m";

    ASSERT_TRUE(ai->Agent()->hasPath());
    EXPECT_EQ(ai->Agent()->corners().size(), 2u) << "open ground: a straight path";
    EXPECT_FLOAT_EQ(ai->TightestRadiusAhead(1000.0f), VEKO_AI::kStraightRadius);

    // A wall across the way bends the path; its corners give a finite radius of at least 5 m.
    platform::Object* wall = runtime->createObject("Wall");
    wall->setPosition(Vec3(0, 1, 0));
    wall->addComponent<platform::BoxCollider>()->size = Vec3(40, 2, 1);
    ASSERT_TRUE(runtime->activeScene().system<platform::NavMesh>().build({}));
    ai->Agent()->setNextPosition(Vec3(0, 0, -5));
    ai->Agent()->setDestination(Vec3(0, 0, 5));
    ASSERT_GE(ai->Agent()->corners().size(), 3u);
    const float r = ai->TightestRadiusAhead(1000.0f);
    EXPECT_LT(r, VEKO_AI::kStraightRadius);
    EXPECT_GE(r, VEKO_AI::kMinCornerRadius);
}

TEST_F(AIDriverTest, BrakeDemandsUnderThePedalThresholdAreDropped) {
    // At 60 km/h the proportional term alone makes the largest brake demand:
    // brake command = 0.2 × (60 − target) ÷ 16.7.
    struct Row {
        float demand, brake;
    };
    for (const Row row : {Row{0.29f, 0.0f}, Row{0.31f, 0.31f}}) {
        const float target = 60.0f - row.demand * (30.0f - 20.0f * 2.0f / 3.0f) / 0.2f;
        ai->roadGrip = gripFor(target);
        const VEKO_Inputs& in = controlsAt(60.0f);
        EXPECT_NEAR(in.brakeInput, row.brake, 0.005f) << "demand " << row.demand;
        EXPECT_EQ(in.throttleInput, 0.0f) << "demand " << row.demand;
    }
    ai->roadGrip = 1.1f;
    EXPECT_GT(controlsAt(60.0f).throttleInput, 0.9f) << "far under the limit: throttle, no brake";
    EXPECT_EQ(ai->inputs->brakeInput, 0.0f);
}

TEST_F(AIDriverTest, BelowTwentyFiveKphOnlyAStopAReverseOrAZoneBrakes) {
    ai->roadGrip = gripFor(5.0f); // target 5 km/h: the controller wants a hard brake
    EXPECT_EQ(controlsAt(20.0f).brakeInput, 0.0f);

    ai->stopNow = true;
    ai->maxBrake = 0.7f;
    EXPECT_FLOAT_EQ(controlsAt(20.0f).brakeInput, 0.7f);
    EXPECT_EQ(ai->inputs->throttleInput, 0.0f);
    ai->stopNow = false;

    ai->reverseNow = true;
    EXPECT_FLOAT_EQ(controlsAt(20.0f).brakeInput, 1.0f);
    ai->reverseNow = false;
    ai->maxBrake = 1.0f;

    ai->roadGrip = 1.1f;
    platform::Object* zoneObject = runtime->createObject("Zone");
    auto* zone = zoneObject->addComponent<VEKO_AIBrakeZone>();
    zone->targetSpeed = 15.0f;
    ai->EnteredBrakeZone(zone);
    const VEKO_Inputs& in = controlsAt(20.0f);
    EXPECT_NEAR(in.brakeInput, (20.0f - 15.0f) / 15.0f, 1e-4f);
    EXPECT_EQ(in.throttleInput, 0.0f);
}

// Heading well off the aim point at speed brakes, with the throttle off
// although the speed controller asks for more.
TEST_F(AIDriverTest, AimingFarOffTheHeadingBrakesWithTheThrottleOff) {
    struct Row {
        float yaw;    // degrees the car is turned away from the loop
        bool brakes;
    };
    for (const Row row : {Row{0.0f, false}, Row{60.0f, true}}) {
        car->object().setRotation(platform::Quat::euler(0, row.yaw, 0));
        const VEKO_Inputs& in = controlsAt(60.0f);
        if (row.brakes) {
            EXPECT_GT(in.brakeInput, 0.9f) << "yaw " << row.yaw;
            EXPECT_EQ(in.throttleInput, 0.0f) << "yaw " << row.yaw;
        } else {
            EXPECT_EQ(in.brakeInput, 0.0f) << "yaw " << row.yaw;
            EXPECT_GT(in.throttleInput, 0.9f) << "yaw " << row.yaw;
        }
    }
}

// A brake zone caps the target speed: below the zone's speed the car only
// creeps up to it instead of flooring it toward the open road's limit.
TEST_F(AIDriverTest, ABrakeZoneCapsTheTargetSpeedBelowItsLimitToo) {
    EXPECT_GT(controlsAt(35.0f).throttleInput, 0.9f);
    platform::Object* zoneObject = runtime->createObject("Zone");
    auto* zone = zoneObject->addComponent<VEKO_AIBrakeZone>();
    zone->targetSpeed = 40.0f;
    ai->EnteredBrakeZone(zone);
    const VEKO_Inputs& in = controlsAt(35.0f);
    EXPECT_LT(in.throttleInput, 0.2f);
    EXPECT_GT(in.throttleInput, 0.0f);
    EXPECT_EQ(in.brakeInput, 0.0f);
}

TEST_F(AIDriverTest, NoPathMeansStandingOnTheBrake) {
    runtime->activeScene().system<platform::NavMesh>().clear();
    ai->UpdateDestination();
    const VEKO_Inputs& in = controlsAt(40.0f);
    EXPECT_FLOAT_EQ(in.brakeInput, ai->maxBrake);
    EXPECT_EQ(in.throttleInput, 0.0f);
    EXPECT_EQ(in.steerInput, 0.0f);
}

TEST_F(AIDriverTest, AHeldBackCarDoesNotFloorItWhenReleased) {
    // The integral term alone.
    ai->kp = 0.0f;
    ai->ki = 0.01f;
    ai->roadGrip = gripFor(50.0f);
    // A minute at a standstill, 50 km/h short of the target.
    for (int i = 0; i < 3000; ++i) controlsAt(0.0f);
    // Released just under the target: what the minute built up is bounded.
    const VEKO_Inputs& in = controlsAt(49.5f);
    EXPECT_LE(in.throttleInput, VEKO_AI::kIntegralShare + 1e-4f);
    EXPECT_GT(in.throttleInput, 0.0f) << "the bound keeps some memory of the error";
    // A little over the target the car lifts off at once.
    EXPECT_EQ(controlsAt(55.0f).throttleInput, 0.0f);
}

TEST_F(AIDriverTest, FollowerHoldsItsBrakeWithinFiveMetresOfItsPoint) {
    platform::Object* lead = runtime->createObject("Lead");
    ai->behaviour = Behaviour::FollowTarget;
    ai->target = lead;
    struct Row {
        float ahead; // m from the car to the lead, same heading
        bool stops;
    };
    const Vec3 p = car->object().position();
    for (const Row row : {Row{8.0f, true}, Row{9.9f, true}, Row{20.0f, false}}) {
        lead->setPosition(p + Vec3(0, 0, row.ahead));
        lead->setRotation(car->object().rotation());
        ai->UpdateDestination();
        EXPECT_EQ(ai->stopNow, row.stops) << row.ahead;
        const VEKO_Inputs& in = controlsAt(30.0f);
        if (row.stops) {
            EXPECT_FLOAT_EQ(in.brakeInput, ai->maxBrake) << row.ahead;
            EXPECT_EQ(in.throttleInput, 0.0f) << row.ahead;
        }
    }
}

TEST_F(AIDriverTest, StuckForJustOverTwoSecondsReversesForOneAndAHalfThenSelectsFirstGear) {
    car->Rigid()->setKinematic(true); // held in place
    ai->roadGrip = 1.1f;
    VEKO_Input* input = car->Inputs();
    ASSERT_NE(input, nullptr);
    EXPECT_FALSE(input->autoReverse) << "the AI drives with automatic reverse off";
    ASSERT_TRUE(runUntil([&] { return ai->reverseNow; }, 3.0f));
    const float started = runtime->time().time;
    EXPECT_NEAR(started, 2.0f + 2 * kStep, 0.1f);
    EXPECT_TRUE(input->autoReverse);
    frames(1, kStep);
    EXPECT_FLOAT_EQ(ai->inputs->brakeInput, 1.0f);
    EXPECT_EQ(ai->inputs->throttleInput, 0.0f);
    ASSERT_TRUE(runUntil([&] { return !ai->reverseNow; }, 3.0f));
    EXPECT_NEAR(runtime->time().time - started, 1.5f, 0.05f);
    EXPECT_FALSE(input->autoReverse);
    EXPECT_EQ(car->Gearbox()->currentGear, 0);
}

TEST_F(AIDriverTest, WaypointWalksEndAfterOnePass) {
    // Every waypoint in reach: the advance stops after one pass.
    auto* tight = loop({Vec3(0, 0, -99), Vec3(1, 0, -99), Vec3(0, 0, -98)});
    ai->waypointsContainer = tight;
    ai->currentWaypointIndex = 1;
    ai->behaviour = Behaviour::RaceWaypoints;
    ai->UpdateDestination();
    EXPECT_EQ(ai->currentWaypointIndex, 1);

    // Coinciding waypoints: the look-ahead walk ends at the last point reached.
    auto* same = loop({Vec3(3, 0, -90), Vec3(3, 0, -90), Vec3(3, 0, -90)});
    ai->waypointsContainer = same;
    const Vec3 far = ai->WaypointLookAheadPoint(500.0f);
    EXPECT_LT(Vec3::distance(far, Vec3(3, 0, -90)), 1e-4f);

    // A short loop is walked round as often as the distance needs.
    auto* square = loop({Vec3(0, 0, -90), Vec3(10, 0, -90), Vec3(10, 0, -80), Vec3(0, 0, -80)});
    ai->waypointsContainer = square;
    ai->currentWaypointIndex = 0;
    const Vec3 start = car->object().position();
    const float toFirst = Vec3::distance(start, Vec3(0, 0, -90));
    const Vec3 p = ai->WaypointLookAheadPoint(toFirst + 40.0f * 2 + 5.0f);
    EXPECT_LT(Vec3::distance(p, Vec3(5, 0, -90)), 1e-3f);
}

TEST_F(AIDriverTest, ClosestWaypointPrefersTheOnesAhead) {
    // Car at z = -100 facing +z.
    auto* c = loop({Vec3(0, 0, -103), Vec3(0, 0, -90), Vec3(0, 0, -60)});
    ai->waypointsContainer = c;
    EXPECT_EQ(ai->ClosestWaypointIndex(), 1);
    car->object().setRotation(platform::Quat::euler(0, 180, 0));
    EXPECT_EQ(ai->ClosestWaypointIndex(), 0);
}

TEST_F(AIDriverTest, DisablingHandsTheCarBackWhole) {
    VEKO_Input* input = car->Inputs();
    ASSERT_NE(input, nullptr);
    frames(2, kStep);
    ASSERT_TRUE(input->overridePlayerInputs);
    ASSERT_TRUE(car->externalControl);
    auto& axles = car->AxleManager()->Axles();
    ASSERT_FALSE(axles.empty());
    EXPECT_FLOAT_EQ(axles.front()->steerSpeed, 10.0f);

    ai->setEnabled(false);
    EXPECT_FALSE(car->externalControl);
    EXPECT_FALSE(input->overridePlayerInputs) << "released through the input module";
    EXPECT_NE(input->inputs, ai->inputs) << "the AI's record is no longer read";
    EXPECT_TRUE(input->autoReverse);
    EXPECT_TRUE(input->counterSteering);
    EXPECT_TRUE(input->steeringLimiter);
    EXPECT_FLOAT_EQ(axles.front()->steerSpeed, ai->defaultSteerSpeedOfAxle.front());
    EXPECT_NE(axles.front()->steerSpeed, 10.0f);
}

TEST_F(AIDriverTest, DisablingDuringARecoveryLeavesTheCarAlone) {
    car->Rigid()->setKinematic(true);
    ASSERT_TRUE(runUntil([&] { return ai->reverseNow; }, 3.0f));
    car->Gearbox()->ShiftToGear(2);
    ai->setEnabled(false);
    frames(100, kStep);
    EXPECT_TRUE(car->Inputs()->autoReverse) << "the player's flag is back and stays";
    EXPECT_FALSE(ai->RecoveryRunning());
}

} // namespace
