/*
 * Each helper finds the customiser afresh through the car and, when there is none, does nothing
 * beyond the error that FindCustomizer logs.
 */
#include "Base/VEKO_UpgradeComponent.h"

#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Customizer.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

VEKO_Customizer* VEKO_UpgradeComponent::FindCustomizer() {
    VEKO_CarController* car = CarController();
    VEKO_Customizer* customizer = car ? car->Customizer() : nullptr;
    // The message names the car when there is one, otherwise this object.
    if (!customizer)
        platform::Log::error("Customizer component couldn't found on the " +
                             (car ? car->object().name() : object().name()) + "!");
    return customizer;
}

VEKO_CustomizationLoadout* VEKO_UpgradeComponent::Loadout() {
    VEKO_Customizer* customizer = FindCustomizer();
    // Callers must test for null and not keep the pointer beyond the customiser's life.
    return customizer ? &customizer->GetLoadout() : nullptr;
}

void VEKO_UpgradeComponent::Save() {
    if (VEKO_Customizer* customizer = FindCustomizer()) customizer->Save();
}

void VEKO_UpgradeComponent::Load() {
    if (VEKO_Customizer* customizer = FindCustomizer()) customizer->Load();
}

void VEKO_UpgradeComponent::Refresh(const platform::Component* component) {
    // Changes the loadout only; the store is written when Save follows.
    if (VEKO_Customizer* customizer = FindCustomizer()) customizer->GetLoadout().UpdateLoadout(component);
}

PLATFORM_REGISTER_COMPONENT(VEKO_UpgradeComponent, VEKO_Component) {}
