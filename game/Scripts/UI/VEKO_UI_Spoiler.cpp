/*
 * Handles a spoiler button: the bound call "OnClick" hands index to the spoiler manager of the
 * active vehicle. When there is no such manager the click changes nothing, yet CallBound still
 * reports the call as handled.
 */
#include "UI/VEKO_UI_Spoiler.h"

#include "UI/VEKO_UI_Customizer.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_SpoilerManager.h"

#include "platform/core/TypeRegistry.h"

void VEKO_UI_Spoiler::OnClick() {
    if (auto* spoilers = dynamic_cast<VEKO_VehicleUpgrade_SpoilerManager*>(
            VEKO_UI_Customizer::ActiveManager(*this, VEKO_UpgradeComponent::Slot::Spoiler)))
        spoilers->Upgrade(index);
}

bool VEKO_UI_Spoiler::CallBound(const std::string& call, int /*argument*/) {
    if (call != "OnClick") return false;
    OnClick();
    return true;
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_Spoiler, VEKO_UIComponent) { t.field("index", &VEKO_UI_Spoiler::index); }
