#include "Vehicle/VEKO_Light.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_Light, VEKO_Component) {}
