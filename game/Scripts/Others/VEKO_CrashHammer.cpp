/*
 * Pushes a hammer's body to and fro along a local axis, following a sine of the time it is given.
 */
#include "Others/VEKO_CrashHammer.h"

#include "platform/core/TypeRegistry.h"

#include <cmath>

void VEKO_CrashHammer::Drive(platform::Rigidbody& body, float t) {
    // In acceleration mode the body's mass does not change the motion.
    body.addRelativeForce(torque * (length * std::sin(t * speed)), platform::ForceMode::Acceleration);
}

PLATFORM_REGISTER_COMPONENT(VEKO_CrashHammer, VEKO_CrashHazard) {
    t.field("torque", &VEKO_CrashHammer::torque);
    t.field("length", &VEKO_CrashHammer::length);
    t.field("speed", &VEKO_CrashHammer::speed);
}
