/*
 * Connects the stat upgrade to the stability module's tractionHelperStrength, read as the authored
 * value and overwritten with the upgraded one.
 */
#include "Upgrades/VEKO_VehicleUpgrade_Handling.h"

#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Stability.h"

#include "platform/core/TypeRegistry.h"

// The car is tested before its stability module; reading and writing repeat neither test and rely
// on this one.
bool VEKO_VehicleUpgrade_Handling::HasTarget() { return CarController() && CarController()->Stability(); }
float VEKO_VehicleUpgrade_Handling::ReadAuthored() { return CarController()->Stability()->tractionHelperStrength; }
void VEKO_VehicleUpgrade_Handling::Write(float value) { CarController()->Stability()->tractionHelperStrength = value; }
const char* VEKO_VehicleUpgrade_Handling::MissingMessage() const {
    return "Stability component couldn't found in the vehicle. VEKO_VehicleUpgrade_Handling needs it to upgrade "
           "handling.";
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_Handling, VEKO_VehicleUpgrade_Stat) {}
