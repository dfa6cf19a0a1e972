/*
 * Registers the material's friction and bounciness fields by name with the type registry, so data
 * can fill them in.
 */
#include "platform/physics/PhysicsMaterial.h"

#include "platform/core/TypeRegistry.h"

namespace platform {

PLATFORM_REGISTER_ASSET(PhysicsMaterial, Asset) {
    t.field("dynamicFriction", &PhysicsMaterial::dynamicFriction);
    t.field("staticFriction", &PhysicsMaterial::staticFriction);
    t.field("bounciness", &PhysicsMaterial::bounciness);
}

} // namespace platform
