#include "Vehicle/VEKO_Audio.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_Audio, VEKO_Component) {}
