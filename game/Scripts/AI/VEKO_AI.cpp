#include "AI/VEKO_AI.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_AI, VEKO_Component) {}
