#include "Vehicle/VEKO_Exhausts.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_Exhausts, VEKO_Component) {}
