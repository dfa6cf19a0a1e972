/*
 * Looks for the car above the entering collider and raises repairNow on its damage module; without
 * a car or that module nothing happens.
 */
#include "Others/VEKO_RepairStation.h"

#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Damage.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

void VEKO_RepairStation::onTriggerEnter(platform::Collider& other) {
    VEKO_CarController* car = other.object().getComponentInParent<VEKO_CarController>();
    if (!car) return;
    if (VEKO_Damage* damage = car->Damage()) damage->repairNow = true;
}

PLATFORM_REGISTER_COMPONENT(VEKO_RepairStation, VEKO_GenericComponent) {}
