// The driving aids and body modules on the real hatch, each checked for the
// effect it must have on the car: a missing, reversed or misdirected aid
// makes one of these fail.

#include "GameTest.h"

#include "Base/VEKO_Singleton.h"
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
#include "Vehicle/VEKO_Nos.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_Stability.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/Object.h"
#include "platform/data/Resources.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

namespace {

using platform::Object;
using platform::Vec3;

constexpr float kStep = 0.02f; // s

class AidsAtWorkTest : public game_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ground();
        const Object* prototype = platform::Resources::loadTemplate("CityHatch");
        ASSERT_NE(prototype, nullptr);
        car = VEKO::SpawnVKO(prototype, Vec3(0, 0.2f, -180), platform::Quat::identity(), true, true, true);
        ASSERT_NE(car, nullptr);
        car->ineffectiveBehavior = true; // the switches set here stay
        auto shared = std::make_shared<VEKO_Inputs>();
        VEKO_Singleton<VEKO_InputManager>::Instance()->OverrideInputs(shared);
        record = shared.get();
        steps(10);
    }
    // A fresh scene and car, for runs that compare a setting on and off.
    void restart() {
        TearDown();
        SetUp();
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) runtime->tick(kStep);
    }
    bool accelerateTo(float speed) {
        record->throttleInput = 1.0f;
        while (car->speed < speed && runtime->time().time < 30.0f) steps(1);
        record->throttleInput = 0.0f;
        return car->speed >= speed;
    }
    VEKO_Stability& aids() { return *car->Stability(); }
    static float Brake(VEKO_WheelCollider* w) { return w->WheelCollider()->brakeTorque; }

    VEKO_CarController* car = nullptr;
    VEKO_Inputs* record = nullptr;
};

// A tail thrown out one way or the other: stability control brakes the
// wheels on the side the axle slides toward and leaves the others free; an
// axle authored without brakes gets none.
TEST_F(AidsAtWorkTest, StabilityControlBrakesTheWheelsOnTheSlidingSide) {
    struct Row {
        float yawRate;   // rad/s kicked into the body
        bool rearBrakes; // the rear axle is authored with brakes
    };
    for (const Row row : {Row{2.5f, true}, Row{-2.5f, true}, Row{2.5f, false}}) {
        SCOPED_TRACE(testing::Message() << "yaw " << row.yawRate << " rear brakes " << row.rearBrakes);
        restart();
        VEKO_Stability& s = aids();
        s.ABS = s.TCS = s.steeringHelper = s.tractionHelper = false;
        s.engageESPThreshold = 0.1f;
        VEKO_Axle* rear = car->RearAxle();
        rear->isBrake = row.rearBrakes;
        ASSERT_TRUE(accelerateTo(70.0f));
        steps(2);
        car->Rigid()->setAngularVelocity(Vec3(0, row.yawRate, 0));
        bool engaged = false, checked = false;
        float toward = 0.0f, away = 0.0f; // brake torque on the sliding side and on the other, summed
        VEKO_WheelCollider* left = rear->leftWheelCollider.get();
        VEKO_WheelCollider* right = rear->rightWheelCollider.get();
        for (int i = 0; i < 15; ++i) {
            steps(1);
            engaged = engaged || s.ESPEngaged;
            const float slip = left->_filteredSidewaysSlip + right->_filteredSidewaysSlip;
            if (std::abs(slip) < 2.0f * s.engageESPThreshold) continue;
            checked = true;
            toward += slip > 0.0f ? Brake(right) : Brake(left);
            away += slip > 0.0f ? Brake(left) : Brake(right);
        }
        if (row.rearBrakes) {
            EXPECT_GT(toward, 10.0f * away + 50.0f);
        } else {
            EXPECT_EQ(toward + away, 0.0f);
        }
        EXPECT_TRUE(checked) << "the rear never slid past the threshold";
        EXPECT_TRUE(engaged);
    }
}

// The tail stepping out while the front still rolls straight: the slide of
// the rear axle alone engages stability control and brakes a rear wheel.
TEST_F(AidsAtWorkTest, ATailSlidingAloneEngagesStabilityControl) {
    VEKO_Stability& s = aids();
    s.ABS = s.TCS = s.steeringHelper = s.tractionHelper = false;
    ASSERT_TRUE(accelerateTo(70.0f));
    steps(2);
    platform::Rigidbody& body = *car->Rigid();
    VEKO_Axle& front = *car->FrontAxle();
    VEKO_Axle& rear = *car->RearAxle();
    // Yaw about the front axle: its contact patches keep rolling straight on.
    const Vec3 omega(0, 2.0f, 0);
    const Vec3 com = car->transform().transformPoint(body.centerOfMass());
    const Vec3 frontMid = (front.leftWheelCollider.get()->transform().position() +
                           front.rightWheelCollider.get()->transform().position()) * 0.5f;
    body.setVelocity(body.velocity() - Vec3::cross(omega, frontMid - com));
    body.setAngularVelocity(omega);
    bool rearOnly = false, engagedThen = false;
    float rearBrake = 0.0f;
    for (int i = 0; i < 8; ++i) {
        steps(1);
        const float F = front.leftWheelCollider.get()->_filteredSidewaysSlip + front.rightWheelCollider.get()->_filteredSidewaysSlip;
        const float R = rear.leftWheelCollider.get()->_filteredSidewaysSlip + rear.rightWheelCollider.get()->_filteredSidewaysSlip;
        if (std::abs(F) < 0.5f * s.engageESPThreshold && std::abs(R) > 1.5f * s.engageESPThreshold) {
            rearOnly = true;
            engagedThen = engagedThen || s.ESPEngaged;
        }
        rearBrake += Brake(rear.leftWheelCollider.get()) + Brake(rear.rightWheelCollider.get());
    }
    ASSERT_TRUE(rearOnly) << "the set-up slid more than the tail";
    EXPECT_TRUE(engagedThen);
    EXPECT_GT(rearBrake, 0.0f);
}

// With a drift preset selected the drift model yaws the car the way it is
// steered; the drift-angle limiter reins in a slide past its angle.
TEST_F(AidsAtWorkTest, DriftYawFollowsTheSteeringAndTheLimiterCatchesTheSlide) {
    for (float steer : {1.0f, -1.0f}) {
        SCOPED_TRACE(steer);
        restart();
        // The settings copy is the scene's: the selection is restored with it.
        VEKO_Settings* settings = VEKO_RuntimeSettings::VEKOSettingsInstance();
        ASSERT_NE(settings, nullptr);
        int drift = -1;
        for (size_t i = 0; i < settings->behaviorTypes.size(); ++i)
            if (settings->behaviorTypes[i].driftMode) drift = static_cast<int>(i);
        ASSERT_GE(drift, 0) << "no drift preset";
        const int before = settings->behaviorSelectedIndex;
        settings->behaviorSelectedIndex = drift;
        ASSERT_TRUE(accelerateTo(50.0f));
        record->throttleInput = 0.5f;
        record->steerInput = steer;
        steps(15);
        EXPECT_GT(aids().smoothedDriftTorque.y * steer, 0.0f);
        settings->behaviorSelectedIndex = before;
    }

    float spin[2] = {0, 0}; // yaw rate left after the slide: limiter off, on
    for (int on = 0; on < 2; ++on) {
        restart();
        VEKO_Stability& s = aids();
        s.ESP = s.steeringHelper = false;
        s.driftAngleLimiter = on == 1;
        s.maxDriftAngle = 20.0f;
        ASSERT_TRUE(accelerateTo(50.0f));
        // Travel 40° off the heading, yawing further.
        platform::Rigidbody& body = *car->Rigid();
        body.setVelocity(platform::Quat::euler(0, 40, 0) * body.velocity());
        body.setAngularVelocity(Vec3(0, -1.5f, 0));
        steps(5);
        spin[on] = std::abs(body.angularVelocity().y);
    }
    EXPECT_LT(spin[1], 0.8f * spin[0]);
}

// Spinning the driven wheels without touching the brake is no lock-up.
TEST_F(AidsAtWorkTest, AntiLockStaysOutOfWheelspin) {
    VEKO_Stability& s = aids();
    s.TCS = s.ESP = false;
    s.engageABSThreshold = 0.05f;
    record->throttleInput = 1.0f;
    float spin = 0.0f;
    for (int i = 0; i < 100; ++i) {
        steps(1);
        for (VEKO_Axle* axle : car->PoweredAxles())
            spin = std::max(spin, std::abs(axle->leftWheelCollider.get()->_filteredForwardSlip));
        ASSERT_FALSE(s.ABSEngaged) << "step " << i;
    }
    EXPECT_GT(spin, s.engageABSThreshold);
}

// The angular-drag helper raises the body's rotational damping with speed;
// the traction helper softens the front tyres' side grip while the car yaws
// into a turn.
TEST_F(AidsAtWorkTest, HelpersChangeTheCarWhileSwitchedOn) {
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "helpers on" : "helpers off");
        restart();
        VEKO_Stability& s = aids();
        s.angularDragHelper = s.tractionHelper = on;
        s.angularDragHelperStrength = 0.5f;
        s.tractionHelperStrength = 1.0f;
        const float authored = car->Rigid()->angularDrag();
        ASSERT_TRUE(accelerateTo(100.0f));
        record->throttleInput = 0.3f;
        record->steerInput = 0.5f;
        float softest = 1.0f;
        for (int i = 0; i < 100; ++i) {
            steps(1);
            softest = std::min(softest, car->FrontAxle()->tractionHelpedSidewaysStiffness);
        }
        const float expected = 10.0f * car->absoluteSpeed() * s.angularDragHelperStrength / 1000.0f;
        if (on) {
            EXPECT_NEAR(car->Rigid()->angularDrag(), expected, 0.25f * expected);
            EXPECT_LT(softest, 0.98f);
        } else {
            EXPECT_FLOAT_EQ(car->Rigid()->angularDrag(), authored);
            EXPECT_FLOAT_EQ(softest, 1.0f);
        }
    }
}

// The steering helper damps a yaw the car was given on a straight.
TEST_F(AidsAtWorkTest, SteeringHelperDampsAYawKick) {
    float left[2] = {0, 0}; // yaw rate after a fifth of a second: helper off, on
    for (int on = 0; on < 2; ++on) {
        restart();
        VEKO_Stability& s = aids();
        s.ESP = false;
        s.steeringHelper = on == 1;
        s.steerHelperStrength = 1.0f;
        ASSERT_TRUE(accelerateTo(60.0f));
        car->Rigid()->setAngularVelocity(Vec3(0, 0.8f, 0));
        steps(10);
        left[on] = std::abs(car->Rigid()->angularVelocity().y);
    }
    EXPECT_LT(left[1], 0.8f * left[0]);
}

// Nitrous gives a real boost: from 100 km/h the car gains more speed in two
// seconds with the button held than without.
TEST_F(AidsAtWorkTest, NitrousAddsSpeed) {
    float gained[2] = {0, 0};
    for (int nos = 0; nos < 2; ++nos) {
        restart();
        ASSERT_TRUE(accelerateTo(100.0f));
        const float start = car->speed;
        record->throttleInput = 1.0f;
        record->nosInput = static_cast<float>(nos);
        steps(100);
        gained[nos] = car->speed - start;
    }
    EXPECT_GT(gained[1], 1.3f * gained[0]);
}

// Downforce presses the car onto its wheels: the tyres carry more load at
// speed than standing still.
TEST_F(AidsAtWorkTest, DownforcePushesTheWheelsDown) {
    car->AeroDynamics()->downForce = 60.0f;
    auto load = [&] {
        float sum = 0.0f;
        for (const auto& w : car->AllWheelColliders()) {
            platform::WheelHit hit;
            if (w.get()->WheelCollider()->getGroundHit(hit)) sum += hit.force;
        }
        return sum;
    };
    steps(20);
    const float standing = load();
    ASSERT_TRUE(accelerateTo(80.0f));
    float moving = 0.0f;
    for (int i = 0; i < 10; ++i) {
        steps(1);
        moving += load() / 10.0f;
    }
    const float z = car->Rigid()->velocity().magnitude();
    EXPECT_GT(moving - standing, 0.5f * z * z * 60.0f * 0.15f);
}

// An empty tank stops the engine; tyres warm up while they slide.
TEST_F(AidsAtWorkTest, AnEmptyTankStopsTheEngineAndSlidingWarmsTheTyres) {
    VEKO_FuelTank* tank = car->OtherAddonsManager()->FuelTank();
    ASSERT_NE(tank, nullptr);
    ASSERT_TRUE(car->engineRunning);
    tank->fuelTankCapacity = 1e-7f;
    steps(5);
    EXPECT_FALSE(car->engineRunning);

    restart();
    ASSERT_TRUE(accelerateTo(60.0f));
    VEKO_WheelCollider* rear = car->RearAxle()->leftWheelCollider.get();
    const float before = rear->totalWheelTemp;
    record->handbrakeInput = 1.0f;
    steps(50);
    EXPECT_GT(rear->totalWheelTemp, before + 1.0f);
}

} // namespace
