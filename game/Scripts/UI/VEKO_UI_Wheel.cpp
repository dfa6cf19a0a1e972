/*
 * Hands a tap, made directly or bound by the name "OnClick", to the active car's wheel manager.
 * Without such a manager nothing changes, yet CallBound still reports the call as handled.
 */
#include "UI/VEKO_UI_Wheel.h"

#include "UI/VEKO_UI_Customizer.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_WheelManager.h"

#include "platform/core/TypeRegistry.h"

void VEKO_UI_Wheel::OnClick() {
    if (auto* wheels = dynamic_cast<VEKO_VehicleUpgrade_WheelManager*>(
            VEKO_UI_Customizer::ActiveManager(*this, VEKO_UpgradeComponent::Slot::Wheel)))
        wheels->UpdateWheel(wheelIndex);
}

bool VEKO_UI_Wheel::CallBound(const std::string& call, int /*argument*/) {
    if (call != "OnClick") return false;
    OnClick();
    return true;
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_Wheel, VEKO_UIComponent) { t.field("wheelIndex", &VEKO_UI_Wheel::wheelIndex); }
