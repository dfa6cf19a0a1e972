#include "Customization/VEKO_CustomizationStation.h"

#include "Vehicle/VEKO_CarController.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

void VEKO_CustomizationStation::onTriggerEnter(platform::Collider& other) {
    VEKO_CarController* car = other.object().getComponentInParent<VEKO_CarController>();
    if (!car || !car->Customizer()) return;
    // The HUD and its customisation panel are not part of the driving scenes yet.
    platform::Log::error("VEKO_UIManager couldn't be found in the scene.");
}

PLATFORM_REGISTER_COMPONENT(VEKO_CustomizationStation, VEKO_GenericComponent) {}
