/*
 * Lets a dropdown choose the mobile controller type. Picks are range-checked and sent to
 * VEKO::SetMobileController; on enable the stored type is shown without calling the handler.
 */
#include "UI/VEKO_UI_SetMobileController.h"

#include "Data Assets/MobileController.h"
#include "Data Assets/VEKO_Settings.h"
#include "Manager/VEKO.h"
#include "UI/VEKO_UIShow.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Dropdown.h"

namespace {
// Number of dropdown options, used as the exclusive upper bound in both directions; it must grow
// with MobileController.
constexpr int kControllerTypes = 4;
}

// The dropdown on the same object calls the handler when the player picks.
void VEKO_UI_SetMobileController::onCreate() {
    veko_ui::ListenTo(object().getComponent<platform::ui::Dropdown>(), this, [this](int index) { SetMobileController(index); });
}

void VEKO_UI_SetMobileController::onDestroy() { veko_ui::StopListening(object().getComponent<platform::ui::Dropdown>(), this); }

void VEKO_UI_SetMobileController::onEnable() {
    auto* dropdown = object().getComponent<platform::ui::Dropdown>();
    const VEKO_Settings* settings = VEKOSettings();
    if (!dropdown || !settings) return;
    const int index = static_cast<int>(settings->mobileController);
    // A stored value outside the options leaves the dropdown unchanged.
    if (index >= 0 && index < kControllerTypes) dropdown->setValueWithoutNotify(index);
}

void VEKO_UI_SetMobileController::SetMobileController(int index) {
    // Checked before the cast, since an enum cast does no range check itself: 3 passes, 4 and -1
    // are dropped.
    if (index < 0 || index >= kControllerTypes) return;
    VEKO::SetMobileController(static_cast<MobileController>(index));
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_SetMobileController, VEKO_UIComponent) {}
