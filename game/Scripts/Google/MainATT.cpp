/*
 * Registers a component type that has no fields and no behaviour.
 */
#include "Google/MainATT.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(MainATT, platform::Component) {}
