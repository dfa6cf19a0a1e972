/*
 * Registers the horn flag as a field of its component.
 */
#include "UI/HornCarScript.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(HornCarScript, platform::Component) { t.field("hornCar", &HornCarScript::hornCar); }
