#include "UI/VEKO_UI_SetBehaviorType.h"

#include "Data Assets/VEKO_Settings.h"
#include "Manager/VEKO.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Dropdown.h"

void VEKO_UI_SetBehaviorType::onCreate() {
    if (auto* dropdown = object().getComponent<platform::ui::Dropdown>())
        dropdown->onValueChanged.subscribe(this, [this](int index) { SetBehaviorType(index); });
}

void VEKO_UI_SetBehaviorType::onDestroy() {
    if (auto* dropdown = object().getComponent<platform::ui::Dropdown>()) dropdown->onValueChanged.unsubscribe(this);
}

void VEKO_UI_SetBehaviorType::onEnable() {
    auto* dropdown = object().getComponent<platform::ui::Dropdown>();
    const VEKO_Settings* settings = VEKOSettings();
    if (!dropdown || !settings) return;
    dropdown->setValueWithoutNotify(settings->overrideBehavior ? settings->behaviorSelectedIndex : 0);
}

void VEKO_UI_SetBehaviorType::SetBehaviorType(int index) { VEKO::SetBehavior(index); }

PLATFORM_REGISTER_COMPONENT(VEKO_UI_SetBehaviorType, VEKO_UIComponent) {}
