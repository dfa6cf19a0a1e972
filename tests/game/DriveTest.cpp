// Road tests of every authored car on the demo ground, on the real physics,
// driven by the scripted demo driver through the input manager's record.

#include "GameTest.h"

#include "Base/VEKO_Singleton.h"
#include "Data Assets/VEKO_DemoVehicles.h"
#include "Data Assets/VEKO_GroundMaterials.h"
#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Demo/DemoDriver.h"
#include "Event/VEKO_Events.h"
#include "Inputs/VEKO_InputManager.h"
#include "Inputs/VEKO_Inputs.h"
#include "Manager/VEKO.h"
#include "Vehicle/VEKO_AeroDynamics.h"
#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/Object.h"
#include "platform/data/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsMaterial.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/Scenes.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/TaskPool.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using platform::Object;
using platform::Quat;
using platform::Vec3;

constexpr float kStep = 0.02f;      // s, one physics step per frame
constexpr float kTimeLimit = 400.0f; // s of game time for a whole road test
constexpr float kGravity = 9.81f;   // m/s²


class DriveTest : public game_test::GameTest, public ::testing::WithParamInterface<std::string> {
protected:

    // A fresh runtime on the demo scene with the named car at the spawn
    // point tagged spawnTag, as the player's car.
    VEKO_CarController* start(const std::string& carName, const std::string& spawnTag, bool engineRunning) {
        runtime.reset();
        VEKO_Events::ResetAll();
        VEKO_RuntimeSettings::Clear();
        runtime = std::make_unique<platform::Runtime>();
        if (!platform::Scenes::loadImmediate("Demo")) return nullptr;
        const Object* spawn = runtime->findWithTag(spawnTag);
        const Object* prototype = platform::Resources::loadTemplate(carName);
        if (!spawn || !prototype) return nullptr;
        return VEKO::SpawnVKO(prototype, spawn->position(), spawn->rotation(), true, true, engineRunning);
    }

    DemoDriver* driver(VEKO_CarController* car) {
        DemoDriver* d = runtime->createObject("DemoDriver")->addComponent<DemoDriver>();
        d->car = car;
        return d;
    }

    void runUntilFinished(const DemoDriver& d) {
        while (!d.finished() && runtime->time().time < kTimeLimit) runtime->tick(kStep);
    }

    // A record of the test's own in place of the devices' one.
    VEKO_Inputs& overrideRecord() {
        auto record = std::make_shared<VEKO_Inputs>();
        VEKO_Singleton<VEKO_InputManager>::Instance()->OverrideInputs(record);
        return *record;
    }

    // Deceleration (m/s²) that air drag and the body's damping give the car at speed v (m/s).
    static float DragDeceleration(VEKO_CarController& car, float v) {
        const platform::Rigidbody* body = car.Rigid();
        if (!body || body->mass() <= 0.0f) return 0.0f;
        float force = body->drag() * body->mass() * v;
        if (const VEKO_AeroDynamics* aero = car.AeroDynamics())
            force += (0.5f - 0.465f * std::min(1.0f, v / 80.0f)) * v * aero->airResistance;
        return force / body->mass();
    }

    // The best friction coefficient the car's tyres reach on asphalt.
    static float PeakFriction(VEKO_CarController& car) {
        float tyre = 0.0f;
        for (const auto& w : car.AllWheelColliders())
            if (const platform::WheelCollider* physics = w.get()->WheelCollider())
                tyre = std::max(tyre, physics->forwardFriction.peak() * physics->forwardFriction.stiffness);
        const auto* asphalt = platform::Resources::load<platform::PhysicsMaterial>("Asphalt");
        float surface = 1.0f;
        for (const auto& entry : VEKO_RuntimeSettings::VEKOGroundMaterialsInstance()->frictions)
            if (entry.groundMaterial == asphalt) surface = entry.forwardStiffness;
        return tyre * surface;
    }
};

TEST_P(DriveTest, RoadTestGivesFiguresARealCarOfItsKindCouldReach) {
    VEKO_CarController* car = start(GetParam(), "SpawnPoint", false);
    ASSERT_NE(car, nullptr);
    DemoDriver* d = driver(car);
    runUntilFinished(*d);
    ASSERT_TRUE(d->finished()) << "phase " << static_cast<int>(d->phase());
    const DemoDriver::Summary& s = d->summary();

    EXPECT_GE(s.zeroTo100, 6.0f);
    EXPECT_LE(s.zeroTo100, 20.0f);

    // Up-shifts one gear at a time, from first to at least third.
    ASSERT_FALSE(s.gears.empty());
    EXPECT_EQ(s.gears.front(), 1);
    for (size_t i = 1; i < s.gears.size(); ++i) EXPECT_EQ(s.gears[i], s.gears[i - 1] + 1) << "gear change " << i;
    EXPECT_GE(s.maxGear, 3);

    // No tyre stops a car in less than v²/(2(µg + d)), d the most the air
    // and the body's damping take off at the start of the stop.
    const float v = 100.0f / 3.6f; // m/s
    const float shortest = v * v / (2.0f * (PeakFriction(*car) * kGravity + DragDeceleration(*car, v)));
    EXPECT_GE(s.braking100To0, shortest);
    EXPECT_GT(s.braking100To0, 35.0f);
    EXPECT_LT(s.braking100To0, 80.0f);

    EXPECT_TRUE(s.brakingWithABS);
    // The 60 km/h circle stays inside the tyres' grip.
    EXPECT_GT(s.lateralAcceleration60, 2.0f);
    EXPECT_LT(s.lateralAcceleration60, PeakFriction(*car) * kGravity);
    // Flat out, drive meets drag short of the rev limit.
    EXPECT_GT(s.dragTopSpeed, 120.0f);
    EXPECT_LT(s.dragTopSpeedRPM, 0.97f * s.maxEngineRPM);

    // On the straight the car gets close to what it is built for, or every
    // watt at the wheels is accounted for by drag, damping and speed gained.
    const float balance = s.straightPower.ratio();
    EXPECT_TRUE(s.straightTopSpeed >= 0.9f * s.maximumSpeed || std::abs(balance - 1.0f) <= 0.05f)
        << s.straightTopSpeed << " km/h, balance " << balance;
    EXPECT_GT(s.straightTopSpeed, 140.0f);
    // Half steering at 100 km/h: a steady turn without a slide.
    EXPECT_GE(s.halfSteerPeakSlip, 0.0f);
    EXPECT_LE(s.halfSteerPeakSlip, 6.0f);
    EXPECT_LT(s.halfSteerLateSlipSwing, 1.5f);
    // A car with a hitch tows the trailer up to speed with the drawn hitch joined.
    if (car->OtherAddonsManager() && car->OtherAddonsManager()->TrailAttacher()) {
        EXPECT_GE(s.towTopSpeed, d->towSpeed);
        EXPECT_GE(s.maxHitchGap, 0.0f);
        EXPECT_LT(s.maxHitchGap, 0.02f);
    }

    EXPECT_GE(s.turnRadius, 4.0f);
    EXPECT_LE(s.turnRadius, 15.0f);
    EXPECT_LE(s.centreTurnRadius, s.turnRadius);
}

TEST_P(DriveTest, OnTheGrassStripTheCarIsSlower) {
    float zeroTo60[2] = {0, 0}; // asphalt, grass
    const char* spawns[2] = {"SpawnPoint", "GrassSpawnPoint"};
    for (int i = 0; i < 2; ++i) {
        VEKO_CarController* car = start(GetParam(), spawns[i], false);
        ASSERT_NE(car, nullptr);
        DemoDriver* d = driver(car);
        d->targetSpeed = 60.0f;
        d->holdUntilGear = 1;
        while (d->summary().zeroTo100 < 0.0f && runtime->time().time < 40.0f) runtime->tick(kStep);
        zeroTo60[i] = d->summary().zeroTo100;
        ASSERT_GT(zeroTo60[i], 0.0f) << spawns[i];
    }
    EXPECT_GT(zeroTo60[1], 1.05f * zeroTo60[0]);
}

// Most negative forward slip and largest side slip of an axle's tyres.
struct AxleSlip {
    float forward = 0.0f;
    float sideways = 0.0f;
};

AxleSlip Slip(const VEKO_Axle& axle) {
    AxleSlip slip;
    for (VEKO_WheelCollider* w : {axle.leftWheelCollider.get(), axle.rightWheelCollider.get()}) {
        platform::WheelHit hit;
        if (!w || !w->WheelCollider()->getGroundHit(hit)) continue;
        slip.forward = std::min(slip.forward, hit.forwardSlip);
        slip.sideways = std::max(slip.sideways, std::abs(hit.sidewaysSlip));
    }
    return slip;
}

TEST_P(DriveTest, PullingTheHandbrakeAtSpeedLocksAndSlidesTheRearWheels) {
    VEKO_CarController* car = start(GetParam(), "SpawnPoint", true);
    ASSERT_NE(car, nullptr);
    ASSERT_NE(car->RearAxle(), nullptr);
    ASSERT_NE(car->FrontAxle(), nullptr);

    VEKO_Inputs& record = overrideRecord();
    record.throttleInput = 1.0f;
    while (car->speed < 60.0f && runtime->time().time < 30.0f) runtime->tick(kStep);
    ASSERT_GE(car->speed, 60.0f);
    record.throttleInput = 0.0f;
    record.handbrakeInput = 1.0f;
    for (int i = 0; i < 25; ++i) runtime->tick(kStep); // half a second

    ASSERT_GT(car->speed, 20.0f);
    EXPECT_LT(Slip(*car->RearAxle()).forward, -0.5f);  // rear tyres slide over the road
    EXPECT_GT(Slip(*car->FrontAxle()).forward, -0.2f); // front tyres still roll
}

// A locked tyre that slides has no side grip to spare, so a handbrake pulled
// in a bend lets the tail step out and the car turns in much harder than on
// the same steering without it.
TEST_P(DriveTest, PullingTheHandbrakeInABendLetsTheTailStepOut) {
    float turned[2] = {0, 0}; // degrees of heading in one second: without, with the handbrake
    for (int handbrake = 0; handbrake < 2; ++handbrake) {
        VEKO_CarController* car = start(GetParam(), "SpawnPoint", true);
        ASSERT_NE(car, nullptr);
        VEKO_Inputs& record = overrideRecord();
        record.throttleInput = 1.0f;
        while (car->speed < 60.0f && runtime->time().time < 30.0f) runtime->tick(kStep);
        record.throttleInput = 0.0f;
        record.steerInput = 0.3f;
        record.handbrakeInput = static_cast<float>(handbrake);
        const Vec3 before = car->transform().forward();
        for (int i = 0; i < 50; ++i) runtime->tick(kStep);
        turned[handbrake] = Vec3::angle(before, car->transform().forward());
    }
    EXPECT_GT(turned[1], 1.5f * turned[0]);
}

// Nose against a wall with the throttle held, the wheels cannot turn: the
// automatic clutch has to let the engine hold its idle, not be dragged down
// to the stalled wheels' speed.
TEST_P(DriveTest, PushingAgainstAWallKeepsTheEngineAtItsIdleSpeed) {
    VEKO_CarController* car = start(GetParam(), "SpawnPoint", true);
    ASSERT_NE(car, nullptr);
    VEKO_Engine* engine = car->Engine();
    ASSERT_NE(engine, nullptr);
    Object* wall = runtime->createObject("Wall");
    wall->setPosition(car->object().transformPoint(Vec3(0, 1.0f, 4.0f)));
    wall->setRotation(car->object().rotation());
    wall->addComponent<platform::BoxCollider>()->size = Vec3(8, 2, 1);

    VEKO_Inputs& record = overrideRecord();
    record.throttleInput = 1.0f;
    for (int i = 0; i < 300; ++i) runtime->tick(kStep); // 6 s: against the wall after the first metre
    ASSERT_LT(std::fabs(car->speed), 3.0f) << "the wall did not stop the car";
    float lowest = engine->engineRPM;
    for (int i = 0; i < 100; ++i) {
        runtime->tick(kStep);
        lowest = std::min(lowest, engine->engineRPM);
    }
    EXPECT_GE(lowest, 0.95f * engine->minEngineRPM);
}

INSTANTIATE_TEST_SUITE_P(AuthoredCars, DriveTest, ::testing::ValuesIn(game_test::AuthoredCarNames()),
                         [](const auto& info) { return info.param; });

} // namespace
