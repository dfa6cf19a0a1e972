#include "Others/VEKO_CrashShredder.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/time/Time.h"

void VEKO_CrashShredder::Drive(platform::Rigidbody& body, float /*t*/) {
    // This step's spin-up is applied here rather than left to the solver, so
    // the cap holds after the step too, not only before it.
    const platform::Vec3 gain = body.object().transformDirection(direction * force) * platform::Time::fixedDeltaTime();
    platform::Vec3 spin = body.angularVelocity() + gain;
    if (spin.magnitude() > kMaxAngularSpeed) spin = spin.normalized() * kMaxAngularSpeed;
    body.setAngularVelocity(spin);
}

PLATFORM_REGISTER_COMPONENT(VEKO_CrashShredder, VEKO_CrashHazard) {
    t.field("direction", &VEKO_CrashShredder::direction);
    t.field("force", &VEKO_CrashShredder::force);
}
