/*
 * Registers the fitted light bar's component type, with no fields.
 */
#include "Upgrades/VEKO_VehicleUpgrade_Siren.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_Siren, VEKO_Component) {}
