#include "Vehicle/VEKO_Limiter.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_Limiter, VEKO_Component) {}
