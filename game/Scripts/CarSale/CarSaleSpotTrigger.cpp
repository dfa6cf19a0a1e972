/*
 * Connects two trigger volumes to the sale manager: entering the sale spot with the local car
 * offers the sell panel and leaving it hides the panel, while entering the parking exit withdraws
 * a running listing. Both ignore colliders that are not part of the local player's car.
 */
#include "CarSaleSpotTrigger.h"

#include "CarSale/CarSaleManager.h"
#include "UI/VEKO_UIManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/base/Log.h"
#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

namespace {
void findManager(platform::Ref<CarSaleManager>& manager) {
    // A manager that is already set is kept; the scene is searched only when there is none.
    if (!manager) manager = platform::Runtime::current().findFirstOfType<CarSaleManager>(true);
}
} // namespace

// The collider may sit on a child of the car, so the controller is looked up through its parents.
VEKO_CarController* CarSaleSpotTrigger::LocalCarOf(platform::Collider& other, CarSaleManager& manager) {
    if (other.object().layer() != platform::Layers::nameToLayer("VEKO_Vehicle")) return nullptr;
    VEKO_CarController* car = other.object().getComponentInParent<VEKO_CarController>();
    return car && car == manager.GetMyLocalCar() ? car : nullptr;
}

void CarSaleSpotTrigger::onStart() { findManager(carSaleManager); }

void CarSaleSpotTrigger::onTriggerEnter(platform::Collider& other) {
    CarSaleManager* manager = carSaleManager.get();
    VEKO_CarController* car = manager ? LocalCarOf(other, *manager) : nullptr;
    if (!car || manager->IsListing()) return;
    platform::Log::info("trigger car sale " + car->object().name());
    // Must come before the sale is confirmed, because the listing takes its odometer from the
    // loadout.
    if (VEKO_UIManager* hud = VEKO_UIManager::Instance()) hud->SaveOdometerToLoadout();
    manager->ShowSellCarPanel();
}

void CarSaleSpotTrigger::onTriggerExit(platform::Collider& other) {
    CarSaleManager* manager = carSaleManager.get();
    if (!manager || !LocalCarOf(other, *manager)) return;
    platform::Log::info("exit car sale");
    // Hides the panel but leaves a listing already made in place.
    manager->HideSellCarPanel();
}

void CarSaleParkingExitTrigger::onStart() { findManager(carSaleManager); }

void CarSaleParkingExitTrigger::onTriggerEnter(platform::Collider& other) {
    CarSaleManager* manager = carSaleManager.get();
    if (manager && CarSaleSpotTrigger::LocalCarOf(other, *manager)) manager->LeftSaleArea();
}

PLATFORM_REGISTER_COMPONENT(CarSaleSpotTrigger, platform::Component) { t.field("carSaleManager", &CarSaleSpotTrigger::carSaleManager); }
PLATFORM_REGISTER_COMPONENT(CarSaleParkingExitTrigger, platform::Component) {
    t.field("carSaleManager", &CarSaleParkingExitTrigger::carSaleManager);
}
