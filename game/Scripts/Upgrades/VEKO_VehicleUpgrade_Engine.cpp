/*
 * Connects the stat upgrade to the engine's maximumTorqueAsNM, which is both the authored value
 * read and the field written.
 */
#include "Upgrades/VEKO_VehicleUpgrade_Engine.h"

#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Engine.h"

#include "platform/core/TypeRegistry.h"

// Reading and writing follow the car and engine pointers unchecked, so both must exist before
// either is called.
bool VEKO_VehicleUpgrade_Engine::HasTarget() { return CarController() && CarController()->Engine(); }
float VEKO_VehicleUpgrade_Engine::ReadAuthored() { return CarController()->Engine()->maximumTorqueAsNM; }
void VEKO_VehicleUpgrade_Engine::Write(float value) { CarController()->Engine()->maximumTorqueAsNM = value; }
const char* VEKO_VehicleUpgrade_Engine::MissingMessage() const {
    return "Engine couldn't found in the vehicle. VEKO_VehicleUpgrade_Engine needs it to upgrade the engine level";
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_Engine, VEKO_VehicleUpgrade_Stat) {}
