#include "Vehicle/VEKO_FuelTank.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_FuelTank, VEKO_Component) {}
