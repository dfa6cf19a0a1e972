/*
 * Because the push is an acceleration, the body's mass does not change the swing; with speed 2 it
 * reverses about every 1.57 s.
 */
#include "Others/VEKO_CrashPress.h"

#include "platform/core/TypeRegistry.h"

#include <cmath>

void VEKO_CrashPress::Drive(platform::Rigidbody& body, float t) {
    body.addRelativeForce(platform::Vec3(0, 1, 0) * (length * std::sin(t * speed)), platform::ForceMode::Acceleration);
}

PLATFORM_REGISTER_COMPONENT(VEKO_CrashPress, VEKO_CrashHazard) {
    t.field("length", &VEKO_CrashPress::length);
    t.field("speed", &VEKO_CrashPress::speed);
}
