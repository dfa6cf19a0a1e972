#include "Vehicle/VEKO_Lod.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_Lod, VEKO_Component) {}
