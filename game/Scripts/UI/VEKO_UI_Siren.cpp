/*
 * Handles a siren button: the bound call "Upgrade" fits the siren through the active customizer's
 * siren manager, then writes the result to the loadout and the store.
 */
#include "UI/VEKO_UI_Siren.h"

#include "UI/VEKO_UI_Customizer.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_SirenManager.h"
#include "Vehicle/VEKO_Customizer.h"

#include "platform/core/TypeRegistry.h"
#include "platform/store/KeyValueStore.h"

void VEKO_UI_Siren::Upgrade() {
    VEKO_Customizer* customizer = VEKO_UI_Customizer::ActiveCustomizer(*this);
    auto* bars = customizer ? dynamic_cast<VEKO_VehicleUpgrade_SirenManager*>(
                                  customizer->Manager(VEKO_UpgradeComponent::Slot::Siren))
                            : nullptr;
    if (!bars) return;
    bars->Upgrade(index);
    // Taken from the manager after Upgrade, not from the button's index, so the loadout records
    // what the manager now holds. Save must follow this line to include it.
    customizer->GetLoadout().siren = bars->sirenIndex;
    customizer->Save();
    platform::KeyValueStore::current().flush();
}

bool VEKO_UI_Siren::CallBound(const std::string& call, int /*argument*/) {
    if (call != "Upgrade") return false;
    Upgrade();
    return true;
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_Siren, VEKO_UIComponent) { t.field("index", &VEKO_UI_Siren::index); }
