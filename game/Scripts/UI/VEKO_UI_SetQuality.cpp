/*
 * Connects a dropdown to the platform's quality level, using the option index directly as the
 * level. onEnable shows the current level silently, so that opening the panel does not set it
 * again.
 */
#include "UI/VEKO_UI_SetQuality.h"

#include "UI/VEKO_UIShow.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/QualitySettings.h"

void VEKO_UI_SetQuality::onCreate() {
    if (dropdown.missing()) dropdown = object().getComponent<platform::ui::Dropdown>();
    // The handler holds this raw pointer and reads the value from the dropdown, ignoring the index
    // it is passed.
    platform::ui::Dropdown* own = dropdown.get();
    veko_ui::ListenTo(own, this, [this, own](int) { SetQualityLevel(*own); });
}

void VEKO_UI_SetQuality::onDestroy() { veko_ui::StopListening(dropdown.get(), this); }

void VEKO_UI_SetQuality::onEnable() {
    if (dropdown) dropdown->setValueWithoutNotify(platform::QualitySettings::getQualityLevel());
}

void VEKO_UI_SetQuality::SetQualityLevel(platform::ui::Dropdown& changed) {
    platform::QualitySettings::setQualityLevel(changed.value(), true);
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_SetQuality, VEKO_UIComponent) {
    t.field("dropdown", &VEKO_UI_SetQuality::dropdown);
}
