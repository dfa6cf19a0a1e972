#include "Vehicle/VEKO_Customizer.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_Customizer, VEKO_Component) {}
