/*
 * Hands the button's material, null included, to the neon manager that the customizer lookup
 * returns for this component.
 */
#include "UI/VEKO_UI_Neon.h"

#include "UI/VEKO_UI_Customizer.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_NeonManager.h"

#include "platform/core/TypeRegistry.h"

void VEKO_UI_Neon::Upgrade() {
    // Without a manager of the neon type the cast gives null and the click does nothing.
    if (auto* neon = dynamic_cast<VEKO_VehicleUpgrade_NeonManager*>(
            VEKO_UI_Customizer::ActiveManager(*this, VEKO_UpgradeComponent::Slot::Neon)))
        neon->Upgrade(material);
}

bool VEKO_UI_Neon::CallBound(const std::string& call, int /*argument*/) {
    if (call != "Upgrade") return false;
    Upgrade();
    return true;
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_Neon, VEKO_UIComponent) { t.field("material", &VEKO_UI_Neon::material); }
