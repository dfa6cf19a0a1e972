#include "Vehicle/VEKO_Particles.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_Particles, VEKO_Component) {}
