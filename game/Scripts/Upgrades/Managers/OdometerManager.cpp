/*
 * Copies the loadout's odometer into the component and zeroes both on reset.
 */
#include "Upgrades/Managers/OdometerManager.h"

#include "Vehicle/VEKO_Customizer.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"

void OdometerManager::Initialize() {
    // Without a loadout the held value stays as it was.
    if (const VEKO_CustomizationLoadout* l = Loadout()) currentOdometer = l->odometer;
}

void OdometerManager::ResetOdometer() {
    currentOdometer = 0.0f;
    // Without a customizer the reset reaches the held copy alone.
    if (VEKO_Customizer* customizer = Customizer()) {
        customizer->GetLoadout().odometer = 0.0f;
        customizer->Save();
    }
    platform::Log::info("[VEKO Odometer] Odometer has been reset to 0.");
}

PLATFORM_REGISTER_COMPONENT(OdometerManager, VEKO_UpgradeComponent) {
    t.field("currentOdometer", &OdometerManager::currentOdometer);
}
