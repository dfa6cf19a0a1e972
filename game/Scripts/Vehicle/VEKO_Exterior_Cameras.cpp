#include "Vehicle/VEKO_Exterior_Cameras.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_Exterior_Cameras, VEKO_Component) {}
