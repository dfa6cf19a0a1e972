#pragma once
// Surface properties of a collider. Shared between colliders and compared
// by pointer identity (the wheel module finds its ground entry that way);
// loaded by name from data ("@Asphalt").

#include "platform/data/Asset.h"

namespace platform {

class PhysicsMaterial : public Asset {
    PLATFORM_ASSET(PhysicsMaterial)
public:
    float dynamicFriction = 0.6f; // Coulomb coefficient while sliding; a contact uses the mean of both sides
    float staticFriction = 0.6f;  // kept for data; the contact solver has a single coefficient (dynamicFriction)
    float bounciness = 0.0f;      // restitution 0..1; a contact uses the mean of both sides
};

} // namespace platform
