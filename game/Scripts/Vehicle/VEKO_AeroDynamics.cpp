#include "Vehicle/VEKO_AeroDynamics.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_AeroDynamics, VEKO_Component) {}
