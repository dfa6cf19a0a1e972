/*
 * Connects the stat upgrade to the engine's maximumSpeed; as with the other stats, HasTarget must
 * hold before a read or write.
 */
#include "Upgrades/VEKO_VehicleUpgrade_Speed.h"

#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Engine.h"

#include "platform/core/TypeRegistry.h"

bool VEKO_VehicleUpgrade_Speed::HasTarget() { return CarController() && CarController()->Engine(); }
float VEKO_VehicleUpgrade_Speed::ReadAuthored() { return CarController()->Engine()->maximumSpeed; }
void VEKO_VehicleUpgrade_Speed::Write(float value) {
    VEKO_Engine* engine = CarController()->Engine();
    engine->maximumSpeed = value;
    // Called after the store, so the engine updates from the new maximum rather than the old one.
    engine->UpdateMaximumSpeed();
}
const char* VEKO_VehicleUpgrade_Speed::MissingMessage() const {
    return "Engine couldn't found in the vehicle. VEKO_VehicleUpgrade_Speed needs it to upgrade the speed level";
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_Speed, VEKO_VehicleUpgrade_Stat) {}
