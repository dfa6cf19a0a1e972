#include "Vehicle/VEKO_WheelBlur.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_WheelBlur, VEKO_Component) {}
