#pragma once
// A car built in code for the drivetrain tests: engine -> clutch ->
// gearbox -> one differential on the rear axle, a steered front axle, and
// four wheels. The tree is assembled inactive and switched on at the end,
// as instantiating a template does, so the car registers its modules first.
//
// Two stand-ins replace what the tests do not simulate:
//   CarStateStandIn   writes the car's mirrored speed and engine state after
//                     the car has computed them (gearbox and clutch tests);
//   WheelSpeedStandIn drives the physics wheels' spin and the body speed from
//                     a one-dimensional car model fed by the axles' torques.

#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_Axles.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Clutch.h"
#include "Vehicle/VEKO_Differential.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Gearbox.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/Runtime.h"
#include "platform/math/Math.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/time/Time.h"

#include <cmath>
#include <optional>
#include <string>

namespace drivetrain_test {

constexpr float kWheelRadius = 0.35f; // m
constexpr float kTwoPi = 2.0f * platform::math::PI;

// Spin (rad/s) of a wheel turning at rpm.
inline float spinForRPM(float rpm) { return rpm * kTwoPi / 60.0f; }

struct CarOptions {
    bool physicsWheels = true; // physics wheel components (radius kWheelRadius) on every wheel
    bool clutch = true;
    bool differential = true;
    VEKO_Gearbox::TransmissionType transmission = VEKO_Gearbox::TransmissionType::Manual;
};

struct TestCar {
    platform::Object* root = nullptr;
    VEKO_CarController* car = nullptr;
    platform::Rigidbody* body = nullptr;
    VEKO_Engine* engine = nullptr;
    VEKO_Clutch* clutch = nullptr;
    VEKO_Gearbox* gearbox = nullptr;
    VEKO_Differential* differential = nullptr;
    VEKO_Axles* axles = nullptr;
    VEKO_Axle* frontAxle = nullptr;
    VEKO_Axle* rearAxle = nullptr;
    VEKO_WheelCollider* wheels[4] = {}; // FL, FR, RL, RR

    platform::WheelCollider* physicsWheel(int i) const { return wheels[i] ? wheels[i]->WheelCollider() : nullptr; }
};

inline platform::Object* makeChild(platform::Runtime& runtime, platform::Object& parent, const std::string& name,
                                   const platform::Vec3& localPosition = {}) {
    platform::Object* child = runtime.createObject(name);
    child->setParent(&parent, false);
    child->setLocalPosition(localPosition);
    return child;
}

inline VEKO_WheelCollider* makeWheel(platform::Runtime& runtime, platform::Object& axle, const std::string& name,
                                     const platform::Vec3& position, bool physicsWheel) {
    platform::Object* object = makeChild(runtime, axle, name, position);
    if (physicsWheel) object->addComponent<platform::WheelCollider>()->radius = kWheelRadius;
    VEKO_WheelCollider* wheel = object->addComponent<VEKO_WheelCollider>();
    wheel->wheelModel = makeChild(runtime, *object, name + "_Model");
    return wheel;
}

inline TestCar buildCar(platform::Runtime& runtime, const CarOptions& options = {}) {
    TestCar c;
    c.root = runtime.createObject("TestCar");
    c.root->setActive(false);

    c.body = c.root->addComponent<platform::Rigidbody>();
    c.body->setMass(1200.0f);
    c.body->setUseGravity(false);
    c.car = c.root->addComponent<VEKO_CarController>();
    c.car->ineffectiveBehavior = true; // the authored presets would retune the modules under test

    c.engine = makeChild(runtime, *c.root, "Engine")->addComponent<VEKO_Engine>();
    if (options.clutch) c.clutch = makeChild(runtime, *c.root, "Clutch")->addComponent<VEKO_Clutch>();
    c.gearbox = makeChild(runtime, *c.root, "Gearbox")->addComponent<VEKO_Gearbox>();
    c.gearbox->transmissionType = options.transmission;
    if (options.differential)
        c.differential = makeChild(runtime, *c.root, "Differential")->addComponent<VEKO_Differential>();

    platform::Object* axles = makeChild(runtime, *c.root, "Axles");
    c.axles = axles->addComponent<VEKO_Axles>();
    platform::Object* front = makeChild(runtime, *axles, "FrontAxle");
    platform::Object* rear = makeChild(runtime, *axles, "RearAxle");
    c.frontAxle = front->addComponent<VEKO_Axle>();
    c.rearAxle = rear->addComponent<VEKO_Axle>();
    c.frontAxle->isSteer = c.frontAxle->isBrake = true;
    c.rearAxle->isBrake = c.rearAxle->isHandbrake = true;

    c.wheels[0] = makeWheel(runtime, *front, "FL", {-0.75f, 0.0f, 1.4f}, options.physicsWheels);
    c.wheels[1] = makeWheel(runtime, *front, "FR", {0.75f, 0.0f, 1.4f}, options.physicsWheels);
    c.wheels[2] = makeWheel(runtime, *rear, "RL", {-0.75f, 0.0f, -1.3f}, options.physicsWheels);
    c.wheels[3] = makeWheel(runtime, *rear, "RR", {0.75f, 0.0f, -1.3f}, options.physicsWheels);
    c.frontAxle->leftWheelCollider = c.wheels[0];
    c.frontAxle->rightWheelCollider = c.wheels[1];
    c.rearAxle->leftWheelCollider = c.wheels[2];
    c.rearAxle->rightWheelCollider = c.wheels[3];

    // Torque wiring as a car template carries it.
    VEKO_Component* afterEngine = c.clutch ? static_cast<VEKO_Component*>(c.clutch) : c.gearbox;
    c.engine->outputEvent.listeners = {platform::Ref<platform::Component>(afterEngine)};
    if (c.clutch) c.clutch->outputEvent.listeners = {platform::Ref<platform::Component>(c.gearbox)};
    if (c.differential) {
        c.differential->connectedAxle = c.rearAxle;
        c.gearbox->outputEvent.listeners = {platform::Ref<platform::Component>(c.differential)};
    }

    c.root->setActive(true);
    return c;
}

// Overwrites the car's mirrored state after the car computed it and before
// the drivetrain modules read it.
class CarStateStandIn : public platform::Component {
    PLATFORM_COMPONENT(CarStateStandIn)
public:
    int executionPriority() const override { return -7; }

    std::optional<float> speed;          // km/h
    std::optional<float> wheelSpeed;     // km/h, the car's wheelRPM2Speed
    std::optional<float> engineRPM;      // RPM
    std::optional<float> maximumSpeed;   // km/h
    std::optional<float> handbrake;      // the car's averaged handbrake
    std::optional<bool> shifting;        // the car's mirrored shiftingNow

    void apply() {
        VEKO_CarController* car = getComponent<VEKO_CarController>();
        if (!car) return;
        if (speed) car->speed = *speed;
        if (wheelSpeed) car->wheelRPM2Speed = *wheelSpeed;
        if (engineRPM) car->engineRPM = *engineRPM;
        if (maximumSpeed) car->maximumSpeed = *maximumSpeed;
        if (handbrake) car->handbrakeInput_V = *handbrake;
        if (shifting) car->shiftingNow = *shifting;
    }
    void onPhysicsStep() override { apply(); }
};

// A straight-line car: the axles' motor and brake torques of the last step
// accelerate a point mass; every wheel rolls without slip at that speed.
class WheelSpeedStandIn : public platform::Component {
    PLATFORM_COMPONENT(WheelSpeedStandIn)
public:
    int executionPriority() const override { return -20; }

    TestCar* car = nullptr;
    float mass = 1200.0f;     // kg
    float dragFactor = 0.4f;  // N per (m/s)²
    float speed = 0.0f;       // m/s, forward

    void onPhysicsStep() override {
        if (!car) return;
        const float dt = platform::Time::fixedDeltaTime();
        float drive = 0.0f, brake = 0.0f; // N
        for (const VEKO_Axle* axle : {car->frontAxle, car->rearAxle}) {
            if (axle->isPower) drive += (axle->producedMotorTorqueNM_Left + axle->producedMotorTorqueNM_Right) / kWheelRadius;
            if (axle->isBrake) brake += axle->producedBrakeTorqueNM / kWheelRadius;
        }
        float next = speed + (drive - dragFactor * speed * std::fabs(speed)) / mass * dt;
        // Brakes oppose the motion and never reverse it.
        const float braking = brake / mass * dt;
        next = next > 0.0f ? std::fmax(0.0f, next - braking) : std::fmin(0.0f, next + braking);
        speed = next;
        for (int i = 0; i < 4; ++i)
            if (platform::WheelCollider* wheel = car->physicsWheel(i)) wheel->state().spin = speed / kWheelRadius;
        car->body->setVelocity(car->root->forward() * speed);
    }
};

} // namespace drivetrain_test
