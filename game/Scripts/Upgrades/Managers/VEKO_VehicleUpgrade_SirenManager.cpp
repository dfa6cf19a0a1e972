/*
 * Switches between the car's light bars so that at most one is fitted, with sirenIndex as the
 * current choice. Initialize takes the index from the loadout, Upgrade and UpgradeWithoutSave
 * change it, and the visible switching is left to VEKO_PartSwitch.
 */
#include "Upgrades/Managers/VEKO_VehicleUpgrade_SirenManager.h"

#include "Upgrades/Managers/VEKO_PartSwitch.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

void VEKO_VehicleUpgrade_SirenManager::Show(int index) { VEKO_PartSwitch::ShowOnly(sirens, index); }

void VEKO_VehicleUpgrade_SirenManager::Initialize() {
    if (sirens.empty()) return;
    const VEKO_CustomizationLoadout* l = Loadout();
    sirenIndex = l ? l->siren : -1;
    // The size is cast to int because -1 compared with an unsigned size would turn into a huge
    // number and count as out of range. With 4 light bars, 3 and -1 pass, while 4 is logged and
    // becomes -1.
    if (sirenIndex >= static_cast<int>(sirens.size())) {
        platform::Log::warning("The stored light bar " + std::to_string(sirenIndex) + " is beyond the car's " +
                               std::to_string(sirens.size()) + " light bars; none is fitted");
        sirenIndex = -1;
    }
    Show(sirenIndex);
}

void VEKO_VehicleUpgrade_SirenManager::UpgradeWithoutSave(int index) {
    if (sirens.empty()) return;
    sirenIndex = index;
    Show(index);
}

void VEKO_VehicleUpgrade_SirenManager::Upgrade(int index) {
    if (sirens.empty()) return;
    // The index is set before the save, since CopyToLoadout reads sirenIndex.
    UpgradeWithoutSave(index);
    RefreshAndAutoSave();
}

void VEKO_VehicleUpgrade_SirenManager::Restore() {
    sirenIndex = -1;
    SetAllShown(false);
}

void VEKO_VehicleUpgrade_SirenManager::SetAllShown(bool shown) { VEKO_PartSwitch::SetAllShown(sirens, shown); }

void VEKO_VehicleUpgrade_SirenManager::GetAllSirens() {
    sirens.clear();
    for (auto* s : object().getComponentsInChildren<VEKO_VehicleUpgrade_Siren>(true)) sirens.emplace_back(s);
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_SirenManager, VEKO_UpgradeComponent) {
    t.field("sirens", &VEKO_VehicleUpgrade_SirenManager::sirens);
    t.field("sirenIndex", &VEKO_VehicleUpgrade_SirenManager::sirenIndex);
}
