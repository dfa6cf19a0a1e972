/*
 * Turns driver inputs and differential torque into forces on one axle's two wheel modules. onFrame
 * copies the car's inputs and refreshes the grounded flag, while ReceiveOutput stores motor torque
 * whenever it is called. onPhysicsStep then eases the steering angle, works out raw brake torques,
 * applies the anti-roll forces and ends in ApplyOutput, which scales and hands out the results.
 * The produced torque fields are shared between these steps, so they have to be refilled before
 * ApplyOutput scales them.
 */
#include "Vehicle/VEKO_Axle.h"

#include "Vehicle/VEKO_WheelCollider.h"

#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Gearbox.h"

#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Math.h"
#include "platform/physics/Rigidbody.h"
#include "platform/time/Time.h"

#include <cmath>
#include <vector>

namespace {

// With steerSpeed 1 and a 0.02 s step the angle moves at most 3 degrees per step, so going from 0
// to 40 degrees takes 14 steps.
constexpr float kSteerRate = 150.0f;          // degrees/s per unit of steerSpeed
constexpr float kHandbrakeThreshold = 0.2f;   // handbrake input from which the handbrake acts

// Suspension travel 0 (compressed) .. 1 (extended) of a grounded wheel; 1 in the air.
float suspensionTravel(const platform::WheelCollider& wheel, const platform::WheelHit& hit) {
    // Returning here also keeps the contact point of an airborne wheel out of the calculation.
    if (!wheel.isGrounded()) return 1.0f;
    // The contact lies below the wheel's origin, so its local y is negative and the sign is
    // flipped to get a distance. With radius 0.35, suspensionDistance 0.2 and a contact 0.45
    // below, travel is (0.45 - 0.35) / 0.2 = 0.5.
    const float below = -wheel.object().inverseTransformPoint(hit.point).y;
    return (below - wheel.radius) / wheel.suspensionDistance;
}

} // namespace

void VEKO_Axle::ReceiveOutput(float left, float right) {
    // The raw pair is what ApplyOutput scales on each step. The produced pair holds the unscaled
    // value only until that step overwrites it.
    _receivedMotorTorqueLeft = producedMotorTorqueNM_Left = left;
    _receivedMotorTorqueRight = producedMotorTorqueNM_Right = right;
}

void VEKO_Axle::onFrame() {
    // Without a car the last copied inputs stay in force.
    if (const VEKO_CarController* car = CarController()) {
        throttleInput = car->throttleInput_P;
        steerInput = car->steerInput_P;
        brakeInput = car->brakeInput_P;
        handbrakeInput = car->handbrakeInput_P;
    }
    VEKO_WheelCollider* left = leftWheelCollider.get();
    VEKO_WheelCollider* right = rightWheelCollider.get();
    // With either wheel missing, isGrounded keeps its previous value.
    if (!left || !right) return;
    const auto grounded = [](VEKO_WheelCollider& wheel) {
        const platform::WheelCollider* physicsWheel = wheel.WheelCollider();
        return physicsWheel && physicsWheel->enabled() && physicsWheel->isGrounded();
    };
    // One wheel on the ground is enough for the whole axle to count as grounded.
    isGrounded = grounded(*left) || grounded(*right);
}

void VEKO_Axle::onPhysicsStep() {
    const float dt = platform::Time::fixedDeltaTime();
    VEKO_WheelCollider* left = leftWheelCollider.get();
    VEKO_WheelCollider* right = rightWheelCollider.get();
    // The back link is renewed on every step, so a wheel assigned later is linked too.
    if (left) left->connectedAxle = this;
    if (right) right->connectedAxle = this;

    // A negative steerSpeed is raised to 0, which freezes the angle; a negative step could drive
    // it away from its target.
    steerAngle = platform::math::moveTowards(steerAngle, steerInput * maxSteerAngle,
                                             dt * std::fmax(steerSpeed, 0.0f) * kSteerRate);
    // Both brake torques must be assigned afresh here, because ApplyOutput multiplies them in
    // place and the multiplier would otherwise compound from step to step.
    producedBrakeTorqueNM = brakeInput * maxBrakeTorque;
    producedHandbrakeTorqueNM = maxBrakeTorque * handbrakeInput;

    ApplyAntiRoll(left, right);
    ApplyOutput(left, right);
}

// Pushes the body down at the more extended wheel and up at the more compressed one, with equal
// force. For travels of 0.8 left and 0.3 right and antirollForce 500, force is 250: 250 N down on
// the left, 250 N up on the right.
void VEKO_Axle::ApplyAntiRoll(VEKO_WheelCollider* left, VEKO_WheelCollider* right) {
    if (!left || !right) return;
    platform::WheelCollider* leftWheel = left->WheelCollider();
    platform::WheelCollider* rightWheel = right->WheelCollider();
    if (!leftWheel || !rightWheel || !leftWheel->enabled() || !rightWheel->enabled()) return;
    // No travel to compare on a suspension without length.
    if (!(leftWheel->suspensionDistance > 0.0f) || !(rightWheel->suspensionDistance > 0.0f)) return;

    platform::WheelHit leftHit, rightHit;
    leftWheel->getGroundHit(leftHit);
    rightWheel->getGroundHit(rightHit);
    // Success is judged by the collider in the hit. If either side has none, neither wheel gets a
    // force.
    if (!leftHit.collider || !rightHit.collider) return;
    // A contact point equal to a default-built vector is also taken as no contact.
    if (leftHit.point == platform::Vec3() || rightHit.point == platform::Vec3()) return;

    VEKO_CarController* car = CarController();
    platform::Rigidbody* body = car ? car->Rigid() : nullptr;
    if (!body) return;

    const float force = (suspensionTravel(*leftWheel, leftHit) - suspensionTravel(*rightWheel, rightHit)) * antirollForce;
    if (leftWheel->isGrounded())
        body->addForceAtPosition(leftWheel->object().up() * -force, leftWheel->object().position());
    if (rightWheel->isGrounded())
        body->addForceAtPosition(rightWheel->object().up() * force, rightWheel->object().position());
}

// The selector counts only with the Automatic_DNRP transmission; in any other type a selector left
// at P is ignored. No car or no gearbox means not parked.
bool VEKO_Axle::ParkSelected() {
    VEKO_CarController* car = CarController();
    const VEKO_Gearbox* gearbox = car ? car->Gearbox() : nullptr;
    return gearbox && gearbox->transmissionType == VEKO_Gearbox::TransmissionType::Automatic_DNRP &&
           gearbox->automaticGearSelector == VEKO_Gearbox::SemiAutomaticDNRPGear::P;
}

void VEKO_Axle::ApplyOutput(VEKO_WheelCollider* left, VEKO_WheelCollider* right) {
    // Scaled from the torque last received, so a differential that stops
    // writing leaves a steady torque instead of one compounding every step.
    producedMotorTorqueNM_Left = _receivedMotorTorqueLeft * powerMultiplier;
    // A received 200 N·m with powerMultiplier 0.5 gives 100 on each step, not 100, then 50, then
    // 25.
    producedMotorTorqueNM_Right = _receivedMotorTorqueRight * powerMultiplier;
    producedBrakeTorqueNM *= brakeMultiplier;
    producedHandbrakeTorqueNM *= handbrakeMultiplier;

    // On an axle that is not driven, the produced motor torques are still computed but do not
    // reach the wheels.
    if (isPower) {
        if (left) left->AddMotorTorque(producedMotorTorqueNM_Left);
        if (right) right->AddMotorTorque(producedMotorTorqueNM_Right);
    }
    if (isSteer) {
        // The multiplier is applied after easing, so steerAngle itself stays unscaled. A
        // multiplier of -1 steers these wheels the opposite way.
        const float angle = steerMultiplier * steerAngle;
        if (left) left->ApplySteering(angle);
        if (right) right->ApplySteering(angle);
    }
    if (isBrake) {
        // Park holds the car with the full (balanced) brake.
        if (ParkSelected()) producedBrakeTorqueNM = maxBrakeTorque * brakeMultiplier;
        // Each wheel gets half. Input 0.5 with maxBrakeTorque 5000 and brakeMultiplier 0.65 makes
        // 1625 N·m, or 812.5 per wheel. The half of a missing wheel is not passed to the other.
        if (left) left->AddBrakeTorque(0.5f * producedBrakeTorqueNM);
        if (right) right->AddBrakeTorque(0.5f * producedBrakeTorqueNM);
    }
    // The threshold is a switch, not an offset: at input 0.2 the torque is already 0.2 * 5000 =
    // 1000 N·m before the multiplier.
    if (isHandbrake && handbrakeInput >= kHandbrakeThreshold) {
        if (ParkSelected()) producedHandbrakeTorqueNM = maxBrakeTorque * handbrakeMultiplier;
        if (left) left->AddHandbrakeTorque(0.5f * producedHandbrakeTorqueNM);
        if (right) right->AddHandbrakeTorque(0.5f * producedHandbrakeTorqueNM);
    }
}

void VEKO_Axle::Reload() {
    throttleInput = brakeInput = steerInput = handbrakeInput = 0.0f;
    steerAngle = 0.0f;
    producedMotorTorqueNM_Left = producedMotorTorqueNM_Right = 0.0f;
    producedBrakeTorqueNM = producedHandbrakeTorqueNM = 0.0f;
    // Clearing the received pair matters most: ApplyOutput would otherwise rebuild the old motor
    // torque from it on the next step.
    _receivedMotorTorqueLeft = _receivedMotorTorqueRight = 0.0f;
    tractionHelpedSidewaysStiffness = 1.0f;
}

void VEKO_Axle::CreateDefaultWheels() {
    platform::Runtime& runtime = platform::Runtime::current();
    // The objects are gathered before any is destroyed, so the search result is not walked while
    // the hierarchy changes. The axle's own object is skipped, since destroying it would take this
    // component along.
    std::vector<platform::Ref<platform::Object>> oldWheels;
    for (VEKO_WheelCollider* wheel : object().getComponentsInChildren<VEKO_WheelCollider>(true))
        if (&wheel->object() != &object()) oldWheels.emplace_back(&wheel->object());
    // A wheel nested under another may already be gone with its parent, hence the check through
    // the reference.
    for (const platform::Ref<platform::Object>& wheel : oldWheels)
        if (platform::Object* gone = wheel.get()) runtime.destroyImmediate(gone);

    const auto makeWheel = [&](const char* name) {
        platform::Object* child = runtime.createObject(name);
        child->setParent(&object(), false);
        VEKO_WheelCollider* wheel = child->addComponent<VEKO_WheelCollider>();
        // Linked at once, so the wheel knows its axle before the first physics step.
        wheel->connectedAxle = this;
        return wheel;
    };
    leftWheelCollider = makeWheel("WheelCollider_L");
    rightWheelCollider = makeWheel("WheelCollider_R");
}

// The names are plain strings, separate from the member names. The received torque pair is not
// registered.
PLATFORM_REGISTER_COMPONENT(VEKO_Axle, VEKO_Component) {
    t.field("leftWheelModel", &VEKO_Axle::leftWheelModel);
    t.field("rightWheelModel", &VEKO_Axle::rightWheelModel);
    t.field("leftWheelCollider", &VEKO_Axle::leftWheelCollider);
    t.field("rightWheelCollider", &VEKO_Axle::rightWheelCollider);
    t.field("antirollForce", &VEKO_Axle::antirollForce);
    t.field("isPower", &VEKO_Axle::isPower);
    t.field("isSteer", &VEKO_Axle::isSteer);
    t.field("isBrake", &VEKO_Axle::isBrake);
    t.field("isHandbrake", &VEKO_Axle::isHandbrake);
    t.field("powerMultiplier", &VEKO_Axle::powerMultiplier);
    t.field("steerMultiplier", &VEKO_Axle::steerMultiplier);
    t.field("brakeMultiplier", &VEKO_Axle::brakeMultiplier);
    t.field("handbrakeMultiplier", &VEKO_Axle::handbrakeMultiplier);
    t.field("throttleInput", &VEKO_Axle::throttleInput);
    t.field("brakeInput", &VEKO_Axle::brakeInput);
    t.field("steerInput", &VEKO_Axle::steerInput);
    t.field("handbrakeInput", &VEKO_Axle::handbrakeInput);
    t.field("steerAngle", &VEKO_Axle::steerAngle);
    t.field("steerSpeed", &VEKO_Axle::steerSpeed);
    t.field("isGrounded", &VEKO_Axle::isGrounded);
    t.field("maxBrakeTorque", &VEKO_Axle::maxBrakeTorque);
    t.field("maxSteerAngle", &VEKO_Axle::maxSteerAngle);
    t.field("tractionHelpedSidewaysStiffness", &VEKO_Axle::tractionHelpedSidewaysStiffness);
    t.field("producedMotorTorqueNM_Left", &VEKO_Axle::producedMotorTorqueNM_Left);
    t.field("producedMotorTorqueNM_Right", &VEKO_Axle::producedMotorTorqueNM_Right);
    t.field("producedBrakeTorqueNM", &VEKO_Axle::producedBrakeTorqueNM);
    t.field("producedHandbrakeTorqueNM", &VEKO_Axle::producedHandbrakeTorqueNM);
}
