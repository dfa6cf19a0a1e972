/*
 * Lights one neon under the car, chosen by its index in neons. Every method that touches the light
 * gets it through Neon(), which finds or creates the component on first use and keeps the
 * reference. Initialize takes the index from the loadout and shows or hides the light; Upgrade
 * goes from a material to an index and then saves.
 */
#include "Upgrades/Managers/VEKO_VehicleUpgrade_NeonManager.h"

#include "Upgrades/Managers/VEKO_PartSwitch.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"

VEKO_VehicleUpgrade_Neon* VEKO_VehicleUpgrade_NeonManager::Neon() {
    // The search includes inactive children, since a hidden neon would otherwise be missed and a
    // second one created.
    if (_neon.missing()) _neon = object().getComponentInChildren<VEKO_VehicleUpgrade_Neon>(true);
    if (_neon.missing()) {
        platform::Object* holder = platform::Runtime::current().createObject("Neon");
        holder->setParent(&object(), false);
        // Created inactive, so a neon made on demand does not show until a method turns it on.
        holder->setActive(false);
        holder->setLocalPosition(platform::Vec3());
        holder->setLocalRotation(platform::Quat::identity());
        _neon = holder->addComponent<VEKO_VehicleUpgrade_Neon>();
    }
    return _neon.get();
}

void VEKO_VehicleUpgrade_NeonManager::Initialize() {
    VEKO_VehicleUpgrade_Neon* neon = Neon();
    if (!neon) return;
    const VEKO_CustomizationLoadout* l = Loadout();
    index = l ? l->neonIndex : -1;
    // -1 means no neon and passes without a warning; with three neons, 3 or -2 is logged and
    // treated as none.
    if (index != -1 && (index < 0 || index >= static_cast<int>(neons.size()))) {
        platform::Log::warning("The stored neon " + std::to_string(index) + " is beyond the car's " +
                               std::to_string(neons.size()) + " neons; none is shown");
        index = -1;
    }
    // No neon chosen: none glows under the car.
    if (index == -1) {
        neon->object().setActive(false);
        return;
    }
    neon->object().setActive(true);
    neon->SetNeonMaterial(neons[static_cast<size_t>(index)]);
}

void VEKO_VehicleUpgrade_NeonManager::UpgradeWithoutSave(platform::Material* material) {
    VEKO_VehicleUpgrade_Neon* neon = Neon();
    if (!neon) return;
    neon->object().setActive(true);
    // A material outside neons gives -1 but is still shown for now.
    index = FindMaterialIndex(material);
    neon->SetNeonMaterial(material);
}

void VEKO_VehicleUpgrade_NeonManager::Upgrade(platform::Material* material) {
    UpgradeWithoutSave(material);
    RefreshAndAutoSave();
}

int VEKO_VehicleUpgrade_NeonManager::FindMaterialIndex(const platform::Material* material) const {
    return VEKO_PartSwitch::LastIndexOf(neons, material);
}

void VEKO_VehicleUpgrade_NeonManager::Restore() {
    VEKO_VehicleUpgrade_Neon* neon = Neon();
    if (!neon) return;
    // The material is swapped before hiding, so the old neon is not there when the object is next
    // activated.
    if (neon_Null) neon->SetNeonMaterial(neon_Null);
    neon->object().setActive(false);
}

void VEKO_VehicleUpgrade_NeonManager::SetAllShown(bool shown) {
    // Even a call to hide creates the holder on a car that has none.
    if (VEKO_VehicleUpgrade_Neon* neon = Neon()) neon->object().setActive(shown);
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_NeonManager, VEKO_UpgradeComponent) {
    t.field("_neon", &VEKO_VehicleUpgrade_NeonManager::_neon);
    t.field("index", &VEKO_VehicleUpgrade_NeonManager::index);
    t.field("neons", &VEKO_VehicleUpgrade_NeonManager::neons);
    t.field("neon_Null", &VEKO_VehicleUpgrade_NeonManager::neon_Null);
}
