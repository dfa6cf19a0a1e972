/*
 * Switches interpolation of the mount's body off at one physics step and back on at the next. The
 * body is looked up again after each wait, since it may have disappeared meanwhile.
 */
#include "Camera/VEKO_WheelCamera.h"

#include "platform/core/TypeRegistry.h"
#include "platform/physics/Rigidbody.h"

using namespace platform;

void VEKO_WheelCamera::FixShake() { startRoutine(FixShakeDelayed()); }

Routine VEKO_WheelCamera::FixShakeDelayed() {
    if (!getComponent<Rigidbody>()) co_return;
    co_await NextPhysicsStep{};
    if (Rigidbody* body = getComponent<Rigidbody>()) body->setInterpolation(RigidbodyInterpolation::None);
    co_await NextPhysicsStep{};
    if (Rigidbody* body = getComponent<Rigidbody>()) body->setInterpolation(RigidbodyInterpolation::Interpolate);
}

PLATFORM_REGISTER_COMPONENT(VEKO_WheelCamera, VEKO_Component) {}
