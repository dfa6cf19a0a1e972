/*
 * Polls the slider each frame, truncates its value to a whole number and, when that differs from
 * the last one seen, passes the matching gear to the input manager. The stored pair is seeded in
 * onCreate, so a slider left untouched stays silent.
 */
#include "UI/VEKO_UI_DashboardSlider.h"

#include "Inputs/VEKO_InputManager.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

void VEKO_UI_DashboardSlider::onCreate() {
    if (slider.missing()) slider = object().getComponent<platform::ui::Slider>();
    if (slider) sliderValue = sliderValueOld = static_cast<int>(slider->value());
}

void VEKO_UI_DashboardSlider::onFrame() {
    if (slider.missing()) return;
    sliderValue = static_cast<int>(slider->value());
    if (sliderValue == sliderValueOld) return;
    // Stored before the range check, so a position outside 0 to 3 is consumed once and sends
    // nothing.
    sliderValueOld = sliderValue;
    using G = VEKO_Gearbox::SemiAutomaticDNRPGear;
    static constexpr G kGears[] = {G::D, G::N, G::R, G::P};
    if (sliderValue < 0 || sliderValue > 3) return;
    if (VEKO_InputManager* input = VEKO_InputManager::Instance()) input->AutomaticGear(kGears[sliderValue]);
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_DashboardSlider, VEKO_UIComponent) {
    t.field("buttonType", &VEKO_UI_DashboardSlider::buttonType);
    t.field("slider", &VEKO_UI_DashboardSlider::slider);
}
