#include "Others/VEKO_BodyTilt.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_BodyTilt, VEKO_Component) {}
