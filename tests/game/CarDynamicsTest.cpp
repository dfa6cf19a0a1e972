// How the authored cars brake, sit, corner and run flat out on the real
// physics: driving aids, body forces, suspension rest point and tyre curves
// together, measured the way a road test would.

#include "GameTest.h"

#include "Base/VEKO_Singleton.h"
#include "Data Assets/VEKO_DemoVehicles.h"
#include "Event/VEKO_Events.h"
#include "Inputs/VEKO_InputManager.h"
#include "Inputs/VEKO_Inputs.h"
#include "Manager/VEKO.h"
#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Stability.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/Object.h"
#include "platform/data/Resources.h"
#include "platform/physics/PhysicsMaterial.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/scene/Scenes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using platform::Object;
using platform::Vec3;

constexpr float kStep = 0.02f;       // s
constexpr float kKmh = 1.0f / 3.6f;  // m/s per km/h


class CarDynamicsTest : public game_test::GameTest, public ::testing::WithParamInterface<std::string> {
protected:
    // The named car on a 20 km square of asphalt with its top at y = 0,
    // engine running, driven by the test's own input record.
    VEKO_CarController* start() {
        Object* g = runtime->createObject("Ground");
        g->setPosition(Vec3(0, -0.5f, 0));
        auto* box = g->addComponent<platform::BoxCollider>();
        box->size = Vec3(20000, 1, 20000);
        box->setSharedMaterial(platform::Resources::load<platform::PhysicsMaterial>("Asphalt"));
        const Object* prototype = platform::Resources::loadTemplate(GetParam());
        if (!prototype) return nullptr;
        car = VEKO::SpawnVKO(prototype, Vec3(0, 0.2f, -9000), platform::Quat::identity(), true, true, true);
        auto shared = std::make_shared<VEKO_Inputs>();
        VEKO_Singleton<VEKO_InputManager>::Instance()->OverrideInputs(shared);
        record = shared.get();
        return car;
    }

    void run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5f); ++i) runtime->tick(kStep);
    }

    // Full throttle until the car is at speed (km/h); false when it never gets there.
    bool accelerateTo(float speed, float limit = 40.0f) {
        record->throttleInput = 1.0f;
        record->brakeInput = 0.0f;
        const float end = runtime->time().time + limit;
        while (car->speed < speed && runtime->time().time < end) runtime->tick(kStep);
        record->throttleInput = 0.0f;
        return car->speed >= speed;
    }

    // Holds a speed (km/h) with a simple pedal controller for a while.
    void cruise(float speed, float seconds) {
        const int steps = static_cast<int>(seconds / kStep);
        for (int i = 0; i < steps; ++i) {
            const float error = speed - car->speed;
            record->throttleInput = std::clamp(0.3f + 0.15f * error, 0.0f, 1.0f);
            record->brakeInput = error < -3.0f ? 0.3f : 0.0f;
            runtime->tick(kStep);
        }
    }

    struct Stop {
        float distance = 0.0f;     // m
        float longestLock = 0.0f;  // s a wheel slid locked (slip below -0.5) while the car moved
        float lowestBody = 1e9f;   // m of the body box bottom above the road
    };

    // Full brake from the current speed to a stop.
    Stop brakeToStop() {
        Stop stop;
        record->throttleInput = 0.0f;
        record->brakeInput = 1.0f;
        std::vector<float> locked(car->AllWheelColliders().size(), 0.0f);
        Vec3 last = car->transform().position();
        for (int i = 0; i < 1000 && car->absoluteSpeed() > 0.5f; ++i) {
            runtime->tick(kStep);
            const Vec3 now = car->transform().position();
            stop.distance += (now - last).magnitude();
            last = now;
            const auto& wheels = car->AllWheelColliders();
            for (size_t w = 0; w < wheels.size(); ++w) {
                platform::WheelHit hit;
                const bool still = wheels[w].get()->WheelCollider()->getGroundHit(hit) && hit.forwardSlip < -0.5f &&
                                   car->absoluteSpeed() > 5.0f;
                locked[w] = still ? locked[w] + kStep : 0.0f;
                stop.longestLock = std::max(stop.longestLock, locked[w]);
            }
            stop.lowestBody = std::min(stop.lowestBody, BodyClearance());
        }
        return stop;
    }

    // The best friction coefficient the car's tyres reach on asphalt.
    float TyreFriction() const {
        float best = 0.0f;
        for (const auto& w : car->AllWheelColliders())
            if (VEKO_WheelCollider* wheel = w.get())
                best = std::max(best, wheel->WheelCollider()->forwardFriction.peak() * wheel->grip);
        return best;
    }

    // Height of the lowest corner of the body's box above y = 0 (the demo road).
    float BodyClearance() const {
        const auto* box = car->getComponent<platform::BoxCollider>();
        if (!box) return 1e9f;
        float lowest = 1e9f;
        for (int c = 0; c < 8; ++c) {
            const Vec3 corner = box->center + Vec3((c & 1 ? 0.5f : -0.5f) * box->size.x,
                                                   (c & 2 ? 0.5f : -0.5f) * box->size.y,
                                                   (c & 4 ? 0.5f : -0.5f) * box->size.z);
            lowest = std::min(lowest, car->transform().transformPoint(corner).y);
        }
        return lowest;
    }

    // True when a log entry of that level holds all the given words.
    bool logged(platform::LogLevel level, std::initializer_list<std::string_view> words) const {
        for (const platform::LogEntry& e : log.entries()) {
            if (e.level != level) continue;
            bool all = true;
            for (std::string_view w : words) all = all && e.message.find(w) != std::string::npos;
            if (all) return true;
        }
        return false;
    }

    VEKO_CarController* car = nullptr;
    VEKO_Inputs* record = nullptr;
};

TEST_P(CarDynamicsTest, AtRestEveryWheelSitsMidTravel) {
    ASSERT_NE(start(), nullptr);
    run(3.0f);
    for (const auto& w : car->AllWheelColliders()) {
        const platform::WheelCollider* physics = w.get()->WheelCollider();
        ASSERT_TRUE(physics->isGrounded()) << w.get()->object().name();
        const float share = physics->compression() / physics->suspensionDistance;
        EXPECT_GT(share, 0.3f) << w.get()->object().name();
        EXPECT_LT(share, 0.7f) << w.get()->object().name();
    }
    EXPECT_GT(BodyClearance(), 0.05f);
}

TEST_P(CarDynamicsTest, BrakingFrom100WithABSStopsLikeARealCarAndLongerWithout) {
    Stop with, without;
    for (bool abs : {true, false}) {
        ASSERT_NE(start(), nullptr);
        run(0.5f);
        car->Stability()->ABS = abs;
        ASSERT_TRUE(accelerateTo(100.0f));
        const Stop s = brakeToStop();
        (abs ? with : without) = s;
        std::printf("%s ABS %d: %.1f m, lock %.2f s, clearance %.3f m\n", GetParam().c_str(), abs, s.distance,
                    s.longestLock, s.lowestBody);
    }
    // Within a fifth or so of the shortest stop its tyres allow.
    const float v = 100.0f * kKmh;
    EXPECT_GE(with.distance, 35.0f);
    EXPECT_LE(with.distance, 1.22f * v * v / (2.0f * TyreFriction() * 9.81f));
    EXPECT_LE(with.longestLock, 0.2f);
    EXPECT_GT(with.lowestBody, 0.02f);
    EXPECT_GT(without.distance, with.distance);
    EXPECT_GT(without.longestLock, 1.0f);
}

// Flat out on a long straight the speed levels off where the drive meets
// drag and rolling resistance, short of the top gear's rev limit and of the
// car's governed maximum.
TEST_P(CarDynamicsTest, TopSpeedIsSetByDragBelowTheRevLimiter) {
    ASSERT_NE(start(), nullptr);
    run(0.5f);
    record->throttleInput = 1.0f;
    float before = 0.0f;
    for (int block = 0; block < 24; ++block) { // up to 240 s: the last km/h come slowly
        before = car->speed;
        run(10.0f);
        if (block >= 4 && car->speed - before < 0.5f) break;
    }
    const float lastGain = car->speed - before; // km/h over the last 10 s
    // The engine speed flickers with the driven wheels' slip: its mean over a second.
    float rpm = 0.0f;
    for (int i = 0; i < 50; ++i) {
        run(kStep);
        rpm += car->engineRPM / 50.0f;
    }
    std::printf("%s top speed %.1f km/h at %.0f RPM in gear %d\n", GetParam().c_str(), car->speed, rpm,
                car->currentGear + 1);
    EXPECT_LT(lastGain, 0.5f); // levelled off
    EXPECT_GT(car->speed, 120.0f);
    // Power meets drag close to what the car is built for: no hidden brake
    // (such as spin damping on the rolling wheels) holds it back.
    EXPECT_GE(car->speed, 0.9f * car->maximumSpeed);
    EXPECT_LT(car->speed, car->maximumSpeed - 2.0f);
    // Geared for its top speed, the car runs high in the top gear's range
    // but not on the limiter.
    EXPECT_LT(rpm, 0.99f * car->maxEngineRPM);
}

// A steady circle at 60 km/h: the lateral acceleration stays within what the
// tyres can give and the car neither spins nor runs wide off the circle.
TEST_P(CarDynamicsTest, SteadyCircleAt60StaysWithinTheTyresGrip) {
    ASSERT_NE(start(), nullptr);
    run(0.5f);
    ASSERT_TRUE(accelerateTo(60.0f));
    record->steerInput = 0.25f;
    cruise(60.0f, 6.0f);
    // Lateral acceleration from speed and yaw rate over the last seconds.
    float worst = 0.0f, least = 1e9f;
    for (int i = 0; i < 100; ++i) {
        cruise(60.0f, kStep);
        const float v = car->Rigid()->velocity().magnitude();
        const float yawRate = std::abs(car->Rigid()->angularVelocity().y);
        worst = std::max(worst, v * yawRate);
        least = std::min(least, v * yawRate);
        const float sideSlip = Vec3::angle(car->transform().forward(), car->Rigid()->velocity());
        ASSERT_LT(sideSlip, 15.0f) << "spinning";
    }
    std::printf("%s circle at 60: lateral %.2f..%.2f m/s2\n", GetParam().c_str(), least, worst);
    EXPECT_GT(least, 1.0f);           // it does turn
    EXPECT_LT(worst, 1.0f * 9.81f);   // within the tyres' peak grip
    EXPECT_LT(worst - least, 1.5f);   // steady, no slide-and-grip cycling
}

// Full lock at 80 km/h with ESP on settles to a steady turn instead of a spin.
TEST_P(CarDynamicsTest, StepSteerAt80WithESPSettles) {
    ASSERT_NE(start(), nullptr);
    run(0.5f);
    ASSERT_TRUE(accelerateTo(80.0f));
    record->throttleInput = 0.2f;
    record->steerInput = 1.0f;
    run(3.0f);
    std::vector<float> yaw;
    for (int i = 0; i < 50; ++i) {
        run(kStep);
        yaw.push_back(car->Rigid()->angularVelocity().y);
        const float sideSlip = Vec3::angle(car->transform().forward(), car->Rigid()->velocity());
        ASSERT_LT(sideSlip, 25.0f) << "spinning";
    }
    const auto [lo, hi] = std::minmax_element(yaw.begin(), yaw.end());
    std::printf("%s step steer at 80: yaw rate %.3f..%.3f rad/s\n", GetParam().c_str(), *lo, *hi);
    EXPECT_LT(*hi - *lo, 0.1f); // settled
    EXPECT_GT(std::abs(*lo), 0.05f);
}

// Held on the brake from a stop, the automatic box engages reverse; the car
// backs up no faster than a car of its kind does.
TEST_P(CarDynamicsTest, ReverseIsLimitedToAWalkingPaceCarSpeed) {
    ASSERT_NE(start(), nullptr);
    run(0.5f);
    record->brakeInput = 1.0f;
    run(6.0f);
    std::printf("%s in reverse after 6 s: %.1f km/h\n", GetParam().c_str(), car->speed);
    EXPECT_TRUE(car->reversingNow);
    EXPECT_LT(car->speed, -15.0f);
    EXPECT_GT(car->speed, -30.0f);
}

// Half steering from 100 km/h with the aids on: the car settles into a
// steady turn, without a slide that grips again and slides again.
TEST_P(CarDynamicsTest, HalfSteerAt100SettlesWithoutSliding) {
    ASSERT_NE(start(), nullptr);
    run(0.5f);
    ASSERT_TRUE(accelerateTo(100.0f));
    record->steerInput = 0.5f;
    std::vector<float> slip;
    for (int i = 0; i < 400; ++i) { // 8 s
        cruise(100.0f, kStep);
        const Vec3 v = car->Rigid()->velocity();
        slip.push_back(Vec3::angle(car->transform().forward(), Vec3(v.x, 0.0f, v.z)));
    }
    const float peak = *std::max_element(slip.begin(), slip.end());
    const auto [lo, hi] = std::minmax_element(slip.begin() + 200, slip.end());
    std::printf("%s half steer at 100: peak slip %.1f deg, late %.1f..%.1f\n", GetParam().c_str(), peak, *lo, *hi);
    EXPECT_LE(peak, 6.0f);
    EXPECT_LT(*hi - *lo, 1.5f);
}

// The most lateral acceleration the car holds on a circle, raising the
// speed slowly at a fixed steering input; a pickup holds less than a hatch.
TEST_P(CarDynamicsTest, SteadyCorneringGripSuitsTheCar) {
    struct Band {
        const char* car;
        float low, high; // g
    };
    const Band bands[] = {{"CityHatch", 0.8f, 1.0f}, {"RanchPickup", 0.75f, 0.85f}};
    const Band* band = nullptr;
    for (const Band& b : bands)
        if (GetParam() == b.car) band = &b;
    if (!band) GTEST_SKIP() << "no band for " << GetParam();
    ASSERT_NE(start(), nullptr);
    run(0.5f);
    ASSERT_TRUE(accelerateTo(40.0f));
    record->steerInput = 0.35f;
    // Lateral acceleration: the change of the velocity across the direction
    // of travel, averaged over half-second windows in which the car stays
    // close to its heading (a spin is no cornering).
    float best = 0.0f;
    for (float target = 40.0f; target < 110.0f; target += 2.0f) {
        cruise(target, 0.5f);
        float sum = 0.0f;
        bool steady = true;
        Vec3 last = car->Rigid()->velocity();
        for (int i = 0; i < 25; ++i) {
            cruise(target, kStep);
            const Vec3 v = car->Rigid()->velocity();
            const Vec3 a = (v - last) / kStep;
            last = v;
            const Vec3 flat(v.x, 0.0f, v.z);
            sum += Vec3::cross(flat.normalized(), Vec3(a.x, 0.0f, a.z)).magnitude();
            steady = steady && Vec3::angle(car->transform().forward(), flat) < 8.0f;
        }
        if (!steady) break;
        best = std::max(best, sum / 25.0f / 9.81f);
    }
    std::printf("%s steady lateral grip %.2f g\n", GetParam().c_str(), best);
    EXPECT_GE(best, band->low);
    EXPECT_LE(best, band->high);
}

// Full throttle out of a slow turn: traction control keeps the driven wheels
// gripping, so the car turns on instead of spinning; without it the pickup
// spins its wheels.
TEST_P(CarDynamicsTest, FullThrottleInASlowTurnNeverSpinsWithTractionControl) {
    float meanSlip[2] = {0, 0}; // driven wheels' forward slip: without, with TCS
    for (int tcs = 0; tcs < 2; ++tcs) {
        runtime.reset();
        runtime = std::make_unique<platform::Runtime>();
        ASSERT_NE(start(), nullptr);
        car->ineffectiveBehavior = true;
        run(0.5f);
        car->Stability()->TCS = tcs == 1;
        ASSERT_TRUE(accelerateTo(25.0f));
        cruise(25.0f, 1.0f);
        record->steerInput = 0.5f;
        cruise(25.0f, 2.0f);
        record->throttleInput = 1.0f;
        int samples = 0;
        for (int i = 0; i < 150; ++i) {
            run(kStep);
            for (VEKO_Axle* axle : car->PoweredAxles())
                for (VEKO_WheelCollider* w : {axle->leftWheelCollider.get(), axle->rightWheelCollider.get()}) {
                    platform::WheelHit hit;
                    if (!w->WheelCollider()->getGroundHit(hit)) continue;
                    meanSlip[tcs] += hit.forwardSlip;
                    ++samples;
                }
            const Vec3 v = car->Rigid()->velocity();
            if (tcs == 1) {
                // A tight turn runs at some body slip; a spin goes far past it.
                ASSERT_LT(Vec3::angle(car->transform().forward(), Vec3(v.x, 0.0f, v.z)), 20.0f) << "spinning";
            }
        }
        meanSlip[tcs] /= static_cast<float>(std::max(samples, 1));
    }
    std::printf("%s driven-wheel slip out of a slow turn: %.2f without TCS, %.2f with\n", GetParam().c_str(),
                meanSlip[0], meanSlip[1]);
    EXPECT_LT(meanSlip[1], 0.15f);
    EXPECT_LT(meanSlip[1], 0.6f * meanSlip[0]);
}

// A car template with a mass no body can have is refused at spawn with log
// lines naming the field; the game goes on without the car.
TEST_P(CarDynamicsTest, TemplatesWithAnImpossibleMassAreRejected) {
    const platform::Json* source = platform::Resources::loadJson(GetParam());
    ASSERT_NE(source, nullptr);
    const platform::Json cases[] = {0, -5, "heavy", 1e30, nullptr};
    for (const platform::Json& mass : cases) {
        SCOPED_TRACE(mass.dump());
        platform::Json description = (*source)["object"];
        for (auto& c : description["components"])
            if (c["type"] == "Rigidbody") c["mass"] = mass;
        log.clear();
        std::unique_ptr<Object> tree = platform::Resources::buildTree(description, "Bad.json");
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(VEKO::SpawnVKO(tree.get(), Vec3::zero(), platform::Quat::identity(), false, true, false), nullptr);
        EXPECT_TRUE(logged(platform::LogLevel::Error, {"Bad.json", "mass", "rejected"})); // the data line
        EXPECT_TRUE(logged(platform::LogLevel::Error, {"SpawnVKO", "mass", "rejected"})); // the spawn refusal
    }
}

// Any mass a template may have rests on its springs: the implicit spring
// neither launches a 1 kg body on 30 kN/m springs nor lets 1000 t sink
// into a NaN pose.
TEST_P(CarDynamicsTest, EveryAcceptedMassRestsStablyOnItsSprings) {
    Object* g = runtime->createObject("Ground");
    g->setPosition(Vec3(0, -0.5f, 0));
    g->addComponent<platform::BoxCollider>()->size = Vec3(200, 1, 200);
    const platform::Json* source = platform::Resources::loadJson(GetParam());
    ASSERT_NE(source, nullptr);
    for (float mass : {1.0f, 50.0f, 1.0e6f}) {
        SCOPED_TRACE(mass);
        platform::Json description = (*source)["object"];
        for (auto& c : description["components"])
            if (c["type"] == "Rigidbody") c["mass"] = mass;
        std::unique_ptr<Object> tree = platform::Resources::buildTree(description, "Mass.json");
        VEKO_CarController* spawned =
            VEKO::SpawnVKO(tree.get(), Vec3(0, 0.3f, 0), platform::Quat::identity(), false, true, false);
        ASSERT_NE(spawned, nullptr);
        run(3.0f);
        const Vec3 p = spawned->transform().position();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_LT(std::abs(p.y), 0.5f);
        // 1000 t on these springs sways slowly (an 18 s period), the light ones settle.
        EXPECT_LT(spawned->Rigid()->velocity().magnitude(), mass > 1000.0f ? 0.5f : 0.1f);
        runtime->destroy(&spawned->object());
        run(0.1f);
    }
}

// A driver record holding NaN while reversing is cleaned before it reaches
// the wheels: the car stays finite and a line is logged.
TEST_P(CarDynamicsTest, ANaNThrottleWhileReversingNeverReachesTheWheels) {
    ASSERT_NE(start(), nullptr);
    run(0.5f);
    record->brakeInput = 1.0f; // hold the brake at a standstill: the gearbox backs up
    run(2.0f);
    ASSERT_TRUE(car->reversingNow);
    // In reverse the pedals swap: the throttle becomes the brake.
    record->throttleInput = std::nanf("");
    log.clear();
    run(1.0f);
    EXPECT_TRUE(logged(platform::LogLevel::Warning, {"not a number"}));
    const Vec3 p = car->transform().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    for (const auto& w : car->AllWheelColliders()) {
        EXPECT_TRUE(std::isfinite(w.get()->WheelCollider()->brakeTorque));
        EXPECT_TRUE(std::isfinite(w.get()->WheelCollider()->motorTorque));
    }
}

INSTANTIATE_TEST_SUITE_P(AuthoredCars, CarDynamicsTest, ::testing::ValuesIn(game_test::AuthoredCarNames()),
                         [](const auto& info) { return info.param; });

} // namespace
