/*
 * Filters the trigger events of the spot and passes those of the player's car to ParkingManager,
 * which runs the hold. Entry and exit go through the same test, so a collider that cannot start
 * the hold cannot cancel it either.
 */
#include "Levels/Parking/ParkingFinish.h"

#include "Levels/Parking/ParkingManager.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/core/Layers.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

void ParkingFinish::onStart() { Manager(); }

ParkingManager* ParkingFinish::Manager() {
    // Searched again while the reference is empty, so a manager that appears after start is still
    // found.
    if (!parkingManager.get()) parkingManager = platform::Runtime::current().findFirstOfType<ParkingManager>();
    return parkingManager.get();
}

bool ParkingFinish::IsPlayerCar(const platform::Collider& other) const {
    if (other.isTrigger()) return false;
    if ((platform::Layers::maskOf(other.object().layer()) & vehicleLayer) == 0) return false;
    // The active vehicle is read at each event, so a change of car needs no update here.
    const VEKO_SceneManager* scene = VEKO_SceneManager::Existing();
    const VEKO_CarController* player = scene ? scene->activePlayerVehicle.get() : nullptr;
    return player && other.object().getComponentInParent<VEKO_CarController>() == player;
}

void ParkingFinish::onTriggerEnter(platform::Collider& other) {
    if (!IsPlayerCar(other)) return;
    if (ParkingManager* manager = Manager()) manager->ParkingEntered();
}

void ParkingFinish::onTriggerExit(platform::Collider& other) {
    if (!IsPlayerCar(other)) return;
    if (ParkingManager* manager = Manager()) manager->ParkingExited();
}

PLATFORM_REGISTER_COMPONENT(ParkingFinish, VEKO_GenericComponent) {
    t.field("vehicleLayer", &ParkingFinish::vehicleLayer);
}
