/*
 * Passes dropdown picks to VEKO::SetBehavior and shows the current setting whenever the component
 * is enabled. The dropdown is looked up on the component's own object each time instead of being
 * stored.
 */
#include "UI/VEKO_UI_SetBehaviorType.h"

#include "Data Assets/VEKO_Settings.h"
#include "Manager/VEKO.h"
#include "UI/VEKO_UIShow.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Dropdown.h"

void VEKO_UI_SetBehaviorType::onCreate() {
    veko_ui::ListenTo(object().getComponent<platform::ui::Dropdown>(), this, [this](int index) { SetBehaviorType(index); });
}

void VEKO_UI_SetBehaviorType::onDestroy() { veko_ui::StopListening(object().getComponent<platform::ui::Dropdown>(), this); }

void VEKO_UI_SetBehaviorType::onEnable() {
    auto* dropdown = object().getComponent<platform::ui::Dropdown>();
    const VEKO_Settings* settings = VEKOSettings();
    if (!dropdown || !settings) return;
    // With overrideBehavior off, option 0 is shown whatever behaviorSelectedIndex holds. Setting
    // it without notification keeps the display from applying a preset.
    dropdown->setValueWithoutNotify(settings->overrideBehavior ? settings->behaviorSelectedIndex : 0);
}

void VEKO_UI_SetBehaviorType::SetBehaviorType(int index) { VEKO::SetBehavior(index); }

PLATFORM_REGISTER_COMPONENT(VEKO_UI_SetBehaviorType, VEKO_UIComponent) {}
