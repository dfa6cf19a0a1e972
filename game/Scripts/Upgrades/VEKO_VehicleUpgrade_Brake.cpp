/*
 * Scales the brake torque of all the car's axles by one factor taken from the front axle.
 * ReadAuthored records the starting torques and Write multiplies those records, not the current
 * values, so repeated writes don't compound.
 */
#include "Upgrades/VEKO_VehicleUpgrade_Brake.h"

#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_Axles.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/core/TypeRegistry.h"

// ReadAuthored follows these pointers unchecked, so it needs a true result here first.
bool VEKO_VehicleUpgrade_Brake::HasTarget() {
    VEKO_CarController* car = CarController();
    VEKO_Axles* axles = car ? car->AxleManager() : nullptr;
    return axles && !axles->Axles().empty() && car->FrontAxle();
}

float VEKO_VehicleUpgrade_Brake::ReadAuthored() {
    authored.clear();
    for (const platform::Ref<VEKO_Axle>& axle : CarController()->AxleManager()->Axles())
        if (VEKO_Axle* a = axle.get()) authored.emplace_back(a, a->maxBrakeTorque);
    return CarController()->FrontAxle()->maxBrakeTorque;
}

// value is the front axle's; every other axle gets the same factor of its own authored torque.
void VEKO_VehicleUpgrade_Brake::Write(float value) {
    // With a front default of 3000, a value of 3600 gives 1.2, and a rear axle authored at 2000
    // gets 2400. A default of 0 or less gives 1, the authored torques.
    const float factor = defaultValue > 0.0f ? value / defaultValue : 1.0f;
    for (const auto& [axle, torque] : authored)
        if (VEKO_Axle* a = axle.get()) a->maxBrakeTorque = torque * factor;
}

void VEKO_VehicleUpgrade_Brake::WriteRestored(float value) { Write(value); }

const char* VEKO_VehicleUpgrade_Brake::MissingMessage() const {
    return "Axles couldn't found in your vehicle. VEKO_VehicleUpgrade_Brake needs it to upgrade the brake level.";
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_Brake, VEKO_VehicleUpgrade_Stat) {}
