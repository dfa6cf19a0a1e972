/*
 * Applies the button's material to its current slot through the decal manager that the customizer
 * lookup returns for this component.
 */
#include "UI/VEKO_UI_Decal.h"

#include "UI/VEKO_UI_Customizer.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_DecalManager.h"

#include "platform/core/TypeRegistry.h"

void VEKO_UI_Decal::Upgrade() {
    // The cast gives null for no manager or one of another type, and the click then does nothing.
    if (auto* decals = dynamic_cast<VEKO_VehicleUpgrade_DecalManager*>(
            VEKO_UI_Customizer::ActiveManager(*this, VEKO_UpgradeComponent::Slot::Decal)))
        decals->Upgrade(location, material);
}

bool VEKO_UI_Decal::CallBound(const std::string& call, int /*argument*/) {
    if (call != "Upgrade") return false;
    Upgrade();
    return true;
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_Decal, VEKO_UIComponent) {
    t.field("location", &VEKO_UI_Decal::location);
    t.field("material", &VEKO_UI_Decal::material);
}
