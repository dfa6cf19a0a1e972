/*
 * Applies a car's centre of mass, downforce, air drag and rolling resistance, and rights it after
 * a rollover. A marker object holds the centre of mass; it is found or made on demand and copied
 * to the rigidbody at start, when its offset is set, and on each physics step if dynamicCOM is on.
 * The physics step does nothing without a car and body, and its forces are based on the speed
 * along this object's forward axis.
 */
#include "Vehicle/VEKO_AeroDynamics.h"

#include "Base/VEKO_GetBounds.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Rigidbody.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>

namespace math = platform::math;
using platform::Vec3;

namespace {
constexpr float kDownForceScale = 0.15f;
constexpr float kDragLowSpeed = 0.5f;        // drag coefficient share at standstill
// The share falls linearly from 0.5 at rest to 0.035 at 80 m/s and stays there; at 40 m/s it is
// 0.5 − 0.465 × 0.5 = 0.2675.
constexpr float kDragDrop = 0.465f;          // dropped by kDragFullSpeed
constexpr float kDragFullSpeed = 80.0f;      // m/s
constexpr float kRollingScale = 50.0f;       // N per unit of wheelResistance
constexpr float kResetMaxSpeed = 8.0f;       // km/h
constexpr float kResetLift = 3.0f;           // m
constexpr Vec3 kDefaultCOM{0.0f, -0.25f, 0.0f};
constexpr float kCOMHeightShare = 0.3f;      // of the shapes' height, from the bottom
} // namespace

platform::Object* VEKO_AeroDynamics::COM() {
    if (platform::Object* marker = com.get()) return marker;
    // A child named "COM" placed by hand wins over a computed position; PlaceCOM runs only for a
    // marker created here.
    if (platform::Object* child = transform().find("COM")) {
        com = child;
        return child;
    }
    platform::Object* marker = platform::Runtime::current().createObject("COM");
    marker->setParent(&object(), false);
    com = marker;
    PlaceCOM(*marker);
    return marker;
}

void VEKO_AeroDynamics::PlaceCOM(platform::Object& marker) {
    VEKO_CarController* car = getComponentInParent<VEKO_CarController>(true);
    platform::Bounds box;
    if (!car || !VEKO_GetBounds::GetBounds(car->object(), box)) {
        marker.setLocalPosition(kDefaultCOM);
        return;
    }
    const float c = transform().inverseTransformPoint(box.center).y;
    const float h = box.extents.y;
    // c − h is the bottom of the box and 2h its height. With c = 0.8 and h = 0.7 the marker lands
    // at 0.1 + 0.3 × 1.4 = 0.52.
    marker.setLocalPosition(Vec3(0.0f, c - h + kCOMHeightShare * 2.0f * h, 0.0f));
}

void VEKO_AeroDynamics::SetCOMOffset(const Vec3& offset) {
    platform::Object* marker = COM();
    marker->setLocalPosition(offset);
    VEKO_CarController* car = CarController();
    platform::Rigidbody* body = car ? car->Rigid() : nullptr;
    // The marker is local to this object, but the body wants its own space, so the position is
    // converted by way of world space.
    if (body) body->setCenterOfMass(body->object().inverseTransformPoint(marker->position()));
}

void VEKO_AeroDynamics::ApplyCOM() {
    VEKO_CarController* car = CarController();
    platform::Rigidbody* body = car ? car->Rigid() : nullptr;
    if (!body) return;
    body->setCenterOfMass(body->object().inverseTransformPoint(COM()->position()));
}

void VEKO_AeroDynamics::OnStart() {
    VEKO_Component::OnStart();
    ApplyCOM();
}

void VEKO_AeroDynamics::onPhysicsStep() {
    VEKO_CarController* car = CarController();
    platform::Rigidbody* body = car ? car->Rigid() : nullptr;
    if (!body) return;
    if (dynamicCOM) ApplyCOM();
    // Must be read before the next line changes the drag, or a value already reduced by throttle
    // would become the base. Negative means not yet read.
    if (defaultDrag < 0.0f) defaultDrag = body->drag();
    if (ignoreRigidbodyDragOnAccelerate) body->setDrag(defaultDrag * (1.0f - car->throttleInput_V));

    const Vec3 velocity = body->velocity();
    const float z = transform().inverseTransformDirection(velocity).z;
    const bool grounded = car->IsGrounded();

    const auto& wheels = car->AllWheelColliders();
    if (grounded && !wheels.empty()) {
        // At 20 m/s with downForce 1 and four wheels, each wheel gets 400 × 0.15 / 4 = 15 N.
        const float share = z * z * downForce * kDownForceScale / static_cast<float>(wheels.size());
        const Vec3 down = -transform().up();
        for (const auto& w : wheels)
            if (const VEKO_WheelCollider* wheel = w.get())
                body->addForceAtPosition(down * share, wheel->transform().position());
    }

    const float t = std::min(1.0f, std::abs(z) / kDragFullSpeed);
    const float speed = velocity.magnitude();
    // Near standstill the direction is set to zero rather than dividing by a vanishing speed.
    const Vec3 along = speed > 0.00001f ? velocity / speed : Vec3::zero();
    body->addForceAtPosition(-along * ((kDragLowSpeed - kDragDrop * t) * std::abs(z) * airResistance), COM()->position());

    if (grounded) {
        // A resistance slows the car down to rest but never pushes a car at
        // rest backwards: at most the force that stops it within the step.
        const float s = z < 0.0f ? -1.0f : 1.0f;
        // For 1200 kg at 0.005 m/s and a 0.02 s step this is 300 N, which then caps the rolling
        // force. The floor on the step time avoids a division by zero.
        const float stopping = body->mass() * std::abs(z) / std::max(platform::Time::deltaTime(), 1e-4f);
        const float rolling = std::min(wheelResistance * kRollingScale * (1.0f - car->throttleInput_V), stopping);
        body->addRelativeForce(-Vec3::forward() * (rolling * s));
    }

    if (autoReset) CheckOverturn(platform::Time::deltaTime());
}

// Dereferences the car and its body unchecked, relying on the caller having tested both, as
// onPhysicsStep does.
void VEKO_AeroDynamics::CheckOverturn(float dt) {
    VEKO_CarController& car = *CarController();
    platform::Rigidbody& body = *car.Rigid();
    const float roll = car.transform().rotation().eulerAngles().z;
    // Roll is compared on a 0 to 360 scale, so 60 to 300 means tipped more than 60 degrees to
    // either side: −90 reads as 270.
    if (std::abs(car.speed) >= kResetMaxSpeed || body.isKinematic() || !(roll > 60.0f && roll < 300.0f)) return;
    autoResetTimer += dt;
    if (autoResetTimer <= autoResetTime) return;
    platform::Object& carObject = car.object();
    const float yaw = carObject.rotation().eulerAngles().y;
    // Only the heading is kept; pitch and roll go to zero, and the lift gives the car room to come
    // down on its wheels.
    body.teleport(carObject.position() + Vec3::up() * kResetLift, platform::Quat::euler(0.0f, yaw, 0.0f));
    autoResetTimer = 0.0f;
}

PLATFORM_REGISTER_COMPONENT(VEKO_AeroDynamics, VEKO_Component) {
    using A = VEKO_AeroDynamics;
    t.field("com", &A::com);
    t.field("downForce", &A::downForce);
    t.field("airResistance", &A::airResistance);
    t.field("wheelResistance", &A::wheelResistance);
    t.field("ignoreRigidbodyDragOnAccelerate", &A::ignoreRigidbodyDragOnAccelerate);
    t.field("dynamicCOM", &A::dynamicCOM);
    t.field("autoReset", &A::autoReset);
    t.field("autoResetTime", &A::autoResetTime);
    t.field("autoResetTimer", &A::autoResetTimer);
    // A registered value of 0 or more is used as it stands, since only a negative one makes the
    // physics step read the body's drag.
    t.field("defaultDrag", &A::defaultDrag);
}
