/*
 * Opens the HUD's customisation panel when a collider belonging to a car with a customiser enters
 * the zone.
 */
#include "Customization/VEKO_CustomizationStation.h"

#include "UI/VEKO_UIManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

void VEKO_CustomizationStation::onTriggerEnter(platform::Collider& other) {
    // The collider may sit on a child object of the car, so the search goes up through its
    // parents.
    VEKO_CarController* car = other.object().getComponentInParent<VEKO_CarController>();
    // Tested before the HUD lookup, so that other objects entering never log the error below.
    if (!car || !car->Customizer()) return;
    VEKO_UIManager* hud = VEKO_UIManager::Instance();
    if (!hud) {
        platform::Log::error("VEKO_UIManager couldn't be found in the scene.");
        return;
    }
    if (platform::Object* panel = hud->customization.get()) panel->setActive(true);
}

PLATFORM_REGISTER_COMPONENT(VEKO_CustomizationStation, VEKO_GenericComponent) {}
