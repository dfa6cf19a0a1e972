#include "Vehicle/VEKO_Visual_Dashboard.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_Visual_Dashboard, VEKO_Component) {}
