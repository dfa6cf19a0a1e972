/*
 * Registers the waypoint marker component, which adds no fields of its own.
 */
#include "AI/VEKO_Waypoint.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_Waypoint, VEKO_GenericComponent) {}
