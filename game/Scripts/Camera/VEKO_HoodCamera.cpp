/*
 * Ties a mount's joint to the car's rigid body, and on request turns off interpolation of the
 * mount's own body after a physics step. ConnectJoint runs at start, or already at creation if the
 * base class found no car, and leaves a missing or already connected joint alone.
 */
#include "Camera/VEKO_HoodCamera.h"

#include "Vehicle/VEKO_CarController.h"

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Joints.h"
#include "platform/physics/Rigidbody.h"

using namespace platform;

void VEKO_HoodCamera::OnCreate() {
    // Without a car the module base switches this mount off, so its start
    // never comes: a joint that nothing can connect is removed now.
    VEKO_Component::OnCreate();
    if (!_carController.get()) ConnectJoint();
}

void VEKO_HoodCamera::OnStart() {
    VEKO_Component::OnStart();
    ConnectJoint();
}

void VEKO_HoodCamera::ConnectJoint() {
    ConfigurableJoint* joint = getComponent<ConfigurableJoint>();
    if (!joint || joint->connected()) return;
    // A car without a rigid body is treated like no car: the joint and the mount's body are
    // removed.
    if (VEKO_CarController* car = _carController.get(); car && car->Rigid()) {
        joint->setConnectedBody(car->Rigid());
        return;
    }
    Log::error("Hood camera on " + object().root()->name() +
               " has a ConfigurableJoint with no connected body. Removing joint and rigidbody.");
    Runtime::current().destroyImmediate(joint);
    if (Rigidbody* body = getComponent<Rigidbody>()) Runtime::current().destroyImmediate(body);
}

void VEKO_HoodCamera::FixShake() { startRoutine(FixShakeDelayed()); }

Routine VEKO_HoodCamera::FixShakeDelayed() {
    if (!getComponent<Rigidbody>()) co_return;
    co_await NextPhysicsStep{};
    // The body is looked up again because it may have been destroyed during the wait.
    if (Rigidbody* body = getComponent<Rigidbody>()) body->setInterpolation(RigidbodyInterpolation::None);
}

PLATFORM_REGISTER_COMPONENT(VEKO_HoodCamera, VEKO_Component) {}
