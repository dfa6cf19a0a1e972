/*
 * Checks how an axle turns the car's inputs into steering angle, brake torque and motor torque,
 * and what it hands to its two wheels. The tests set the car's inputs, the axle copies them in the
 * frame, and a following step works out the torques, so frames must run between writing an input
 * and reading its result. Motor torque arrives separately through ReceiveOutput(), from a
 * differential or from the test itself. Most tests use a car from buildCar(), while the last one
 * starts from an empty axle container.
 */
#include "DrivetrainTestCar.h"
#include "TestRuntime.h"

#include "platform/physics/Collider.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace drivetrain_test;
using Selector = VEKO_Gearbox::SemiAutomaticDNRPGear;

class AxleTest : public testing_support::RuntimeTest {};

struct SteerCase {
    float steerSpeed;
    float input;
    int stepsToFull; // 40° at 150 × steerSpeed degrees per second, 0.02 s steps
};

TEST_F(AxleTest, FullSteeringIsReachedInItsRampTime) {
    // At steer speed 1 a step turns 150 × 0.02 = 3°, so 13 steps give 39° and the 14th reaches the
    // 40° limit. Speed 2 gives 6° a step, 36° after six and full lock on the seventh; speed 0.5
    // gives 1.5° a step, 39° after 26 and full lock on the 27th.
    const SteerCase cases[] = {{1.0f, 1.0f, 14}, {2.0f, 1.0f, 7}, {0.5f, 1.0f, 27}, {1.0f, -1.0f, 14}};
    for (const SteerCase& k : cases) {
        TestCar c = buildCar(*runtime);
        c.frontAxle->steerSpeed = k.steerSpeed;
        c.car->steerInput_P = k.input;
        c.frontAxle->steerInput = k.input; // the axle copies the car's input every frame
        frames(k.stepsToFull - 1);
        EXPECT_LT(std::fabs(c.frontAxle->steerAngle), 40.0f) << "steer speed " << k.steerSpeed;
        frames(1);
        // An exact comparison works because the ramp ends on its target and does not overshoot: 14
        // × 3° would be 42°.
        EXPECT_EQ(c.frontAxle->steerAngle, 40.0f * k.input) << "steer speed " << k.steerSpeed;
        runtime->destroyImmediate(c.root);
    }
}

// The selector and the two inputs come first, then the torques expected from them in N·m.
struct BrakeCase {
    const char* name;
    Selector selector;
    float brake, handbrake;
    float frontBrakeNM, rearBrakeNM, rearHandbrakeNM;
};

TEST_F(AxleTest, ParkingBrakeAndHandbrakeThresholds) {
    // maxBrakeTorque 5000 N·m; the rear brake is balanced to 65 %.
    const BrakeCase cases[] = {
        {"P holds without brake input", Selector::P, 0.0f, 0.0f, 5000.0f, 3250.0f, 0.0f},
        {"P, handbrake below 0.2", Selector::P, 0.0f, 0.19f, 5000.0f, 3250.0f, 950.0f},
        {"P, handbrake at 0.2", Selector::P, 0.0f, 0.2f, 5000.0f, 3250.0f, 5000.0f},
        {"D, no input", Selector::D, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"D, half brake", Selector::D, 0.5f, 0.0f, 2500.0f, 1625.0f, 0.0f},
        {"D, handbrake at 0.2", Selector::D, 0.0f, 0.2f, 0.0f, 0.0f, 1000.0f},
    };
    TestCar c = buildCar(*runtime, {.transmission = VEKO_Gearbox::TransmissionType::Automatic_DNRP});
    c.rearAxle->brakeMultiplier = 0.65f;
    for (const BrakeCase& k : cases) {
        c.gearbox->automaticGearSelector = k.selector;
        c.car->brakeInput_P = k.brake;
        c.car->handbrakeInput_P = k.handbrake;
        frames(2); // inputs are copied in the frame, used in the next step
        EXPECT_FLOAT_EQ(c.frontAxle->producedBrakeTorqueNM, k.frontBrakeNM) << k.name;
        EXPECT_FLOAT_EQ(c.rearAxle->producedBrakeTorqueNM, k.rearBrakeNM) << k.name;
        EXPECT_FLOAT_EQ(c.rearAxle->producedHandbrakeTorqueNM, k.rearHandbrakeNM) << k.name;
    }
}

TEST_F(AxleTest, EachWheelGetsHalfOfItsAxlesBrakeTorque) {
    TestCar c = buildCar(*runtime);
    c.rearAxle->brakeMultiplier = 0.65f;
    // The wheels' own steps stay off, so what the axles hand them stays readable.
    for (VEKO_WheelCollider* wheel : c.wheels) wheel->setEnabled(false);
    c.car->brakeInput_P = 0.5f;
    frames(2);
    // The first two frames bring the input through to the axles. Clearing the wheels after that
    // leaves the share of a single step to be read.
    for (VEKO_WheelCollider* wheel : c.wheels) wheel->brakeTorque = 0.0f;
    frames(1); // one step's request
    // 0.5 × 5000 N·m at the front, × 0.65 at the rear, split evenly.
    EXPECT_FLOAT_EQ(c.wheels[0]->brakeTorque, 1250.0f);
    EXPECT_FLOAT_EQ(c.wheels[1]->brakeTorque, 1250.0f);
    EXPECT_FLOAT_EQ(c.wheels[2]->brakeTorque, 812.5f);
    EXPECT_FLOAT_EQ(c.wheels[3]->brakeTorque, 812.5f);
}

TEST_F(AxleTest, StoredMotorTorqueIsScaledOnceNotEveryStep) {
    // Without a differential nothing overwrites the received torque, so the stored value has to
    // survive all the steps by itself.
    TestCar c = buildCar(*runtime, {.differential = false});
    c.rearAxle->isPower = true;
    c.rearAxle->powerMultiplier = 2.0f;
    c.rearAxle->ReceiveOutput(100.0f, -50.0f);
    // If the multiplier were applied to the stored value on every step, the torque would double 50
    // times instead of staying at 100 × 2 = 200.
    frames(50); // no differential writes again
    EXPECT_FLOAT_EQ(c.rearAxle->producedMotorTorqueNM_Left, 200.0f);
    EXPECT_FLOAT_EQ(c.rearAxle->producedMotorTorqueNM_Right, -100.0f);

    // The new multiplier applies to the newly received torque, 10 × 0.5 = 5, and nothing of the
    // earlier 200 remains.
    c.rearAxle->powerMultiplier = 0.5f;
    c.rearAxle->ReceiveOutput(10.0f, 10.0f);
    frames(50);
    EXPECT_FLOAT_EQ(c.rearAxle->producedMotorTorqueNM_Left, 5.0f);
    EXPECT_FLOAT_EQ(c.rearAxle->producedMotorTorqueNM_Right, 5.0f);
}

TEST_F(AxleTest, WheelsLearnTheirAxleAndInputsAreCopied) {
    TestCar c = buildCar(*runtime);
    c.car->throttleInput_P = 0.7f;
    c.car->brakeInput_P = 0.3f;
    frames(1);
    EXPECT_EQ(c.wheels[0]->connectedAxle.get(), c.frontAxle);
    EXPECT_EQ(c.wheels[3]->connectedAxle.get(), c.rearAxle);
    // Exact equality is right here, since the input is copied and not calculated.
    EXPECT_EQ(c.rearAxle->throttleInput, 0.7f);
    EXPECT_EQ(c.frontAxle->brakeInput, 0.3f);
    EXPECT_FALSE(c.rearAxle->isGrounded) << "no ground below the test car";
}

TEST_F(AxleTest, ResetClearsInputsSteeringAndTorques) {
    TestCar c = buildCar(*runtime);
    c.car->steerInput_P = 1.0f;
    c.car->brakeInput_P = 1.0f;
    frames(5);
    // Moved away from its neutral value of 1 so that the reset can be seen; this field returns to
    // 1, not to 0.
    c.frontAxle->tractionHelpedSidewaysStiffness = 0.5f;
    c.frontAxle->ReceiveOutput(30.0f, 30.0f);
    // Disabling the axle is what resets it, and the checks below read the result without running a
    // frame.
    c.frontAxle->setEnabled(false);
    EXPECT_EQ(c.frontAxle->steerInput, 0.0f);
    EXPECT_EQ(c.frontAxle->brakeInput, 0.0f);
    EXPECT_EQ(c.frontAxle->steerAngle, 0.0f);
    EXPECT_EQ(c.frontAxle->producedBrakeTorqueNM, 0.0f);
    EXPECT_EQ(c.frontAxle->producedMotorTorqueNM_Left, 0.0f);
    EXPECT_EQ(c.frontAxle->tractionHelpedSidewaysStiffness, 1.0f);

    // The axle has to be powered here, or a leftover 30 N·m could stay hidden behind an axle that
    // does not drive.
    c.frontAxle->isPower = true;
    c.frontAxle->setEnabled(true);
    frames(1);
    EXPECT_EQ(c.frontAxle->producedMotorTorqueNM_Left, 0.0f) << "the torque received before the reset is gone";
}

TEST_F(AxleTest, ZeroSuspensionTravelInDataKeepsTheAntiRollBarFinite) {
    platform::Object* ground = runtime->createObject("Ground");
    ground->addComponent<platform::BoxCollider>()->size = {100.0f, 1.0f, 100.0f};
    // The box is 1 m high and centred at -0.5, which puts its top face at y = 0.
    ground->setPosition({0.0f, -0.5f, 0.0f});
    TestCar c = buildCar(*runtime);
    c.body->setUseGravity(true);
    c.root->addComponent<platform::BoxCollider>()->size = {1.6f, 0.5f, 4.0f};
    c.root->setPosition({0.0f, 0.6f, 0.0f});
    // The front wheels get no travel and the rear ones 0.2 m. Any bar force worked out as a
    // fraction of the travel would divide by zero at the front.
    for (int i = 0; i < 4; ++i) c.physicsWheel(i)->suspensionDistance = i < 2 ? 0.0f : 0.2f;

    frames(75);
    EXPECT_TRUE(c.frontAxle->isGrounded);
    EXPECT_TRUE(c.rearAxle->isGrounded);
    const platform::Vec3 position = c.root->position();
    const platform::Vec3 velocity = c.body->velocity();
    // isfinite() rejects infinity as well as NaN, and one such force would carry over into the
    // body's velocity and position.
    EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
    EXPECT_TRUE(std::isfinite(velocity.x) && std::isfinite(velocity.y) && std::isfinite(velocity.z));
}

TEST_F(AxleTest, ContainerSetUpCreatesFrontAndRearAxles) {
    platform::Object* root = runtime->createObject("Car");
    root->addComponent<VEKO_CarController>();
    VEKO_Axles* container = makeChild(*runtime, *root, "Axles")->addComponent<VEKO_Axles>();
    container->CreateDefaultAxles();

    ASSERT_EQ(container->Axles().size(), 2u);
    const VEKO_Axle* front = container->Axles()[0].get();
    const VEKO_Axle* rear = container->Axles()[1].get();
    EXPECT_EQ(front->object().name(), "VEKO_Axle_Front");
    EXPECT_TRUE(front->isSteer && front->isBrake && !front->isHandbrake);
    EXPECT_EQ(rear->object().name(), "VEKO_Axle_Rear");
    EXPECT_TRUE(rear->isBrake && rear->isHandbrake && !rear->isSteer);
    // The default rear balance is the 65 % that the brake tests above set by hand.
    EXPECT_EQ(rear->brakeMultiplier, 0.65f);

    container->CreateDefaultAxles(); // only for an empty list
    EXPECT_EQ(container->Axles().size(), 2u);
}

} // namespace
