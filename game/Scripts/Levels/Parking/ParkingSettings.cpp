/*
 * Registers levelTime and income, under those names, as the component's two fields.
 */
#include "Levels/Parking/ParkingSettings.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(ParkingSettings, VEKO_GenericComponent) {
    t.field("levelTime", &ParkingSettings::levelTime);
    t.field("income", &ParkingSettings::income);
}
