#include "Others/VEKO_CrashShredder.h"

#include "platform/core/TypeRegistry.h"

void VEKO_CrashShredder::Drive(platform::Rigidbody& body, float /*t*/) {
    body.addRelativeTorque(direction * force, platform::ForceMode::Acceleration);
    const platform::Vec3 spin = body.angularVelocity();
    if (spin.magnitude() > kMaxAngularSpeed) body.setAngularVelocity(spin.normalized() * kMaxAngularSpeed);
}

PLATFORM_REGISTER_COMPONENT(VEKO_CrashShredder, VEKO_CrashHazard) {
    t.field("direction", &VEKO_CrashShredder::direction);
    t.field("force", &VEKO_CrashShredder::force);
}
