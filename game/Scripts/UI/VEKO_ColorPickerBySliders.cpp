/*
 * Loads the active car's stored colour into three sliders when enabled, then polls the sliders
 * each frame and passes a changed colour to the customization manager. oldColor holds the last
 * colour loaded or sent, and the comparison with it decides whether a frame has anything to send.
 * colorType selects headlights or wheel smoke for both the load and the send.
 */
#include "UI/VEKO_ColorPickerBySliders.h"

#include "UI/VEKO_UI_Customizer.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_CustomizationManager.h"
#include "Vehicle/VEKO_Customizer.h"

#include "platform/core/TypeRegistry.h"
#include "platform/ui/Slider.h"

using platform::Color;

namespace {
constexpr float kMinChange = 1e-10f; // squared distance below which the sliders did not move

float ValueOf(const platform::Ref<platform::ui::Slider>& s) { return s.get() ? s.get()->value() : 0.0f; }

void Show(platform::Ref<platform::ui::Slider>& s, float v) {
    if (platform::ui::Slider* slider = s.get()) slider->setValueWithoutNotify(v);
}
} // namespace

void VEKO_ColorPickerBySliders::onEnable() {
    VEKO_Customizer* customizer = VEKO_UI_Customizer::ActiveCustomizer(*this);
    if (!customizer) return;
    const VEKO_CustomizationData& record = customizer->GetLoadout().customizationData;
    color = colorType == ColorType::Headlights ? record.headlightColor : record.wheelSmokeColor;
    oldColor = color;
    // Set without notification, so loading the stored colour does not fire the sliders' change
    // listeners.
    Show(redSlider, color.r);
    Show(greenSlider, color.g);
    Show(blueSlider, color.b);
}

void VEKO_ColorPickerBySliders::onFrame() {
    color = Color(ValueOf(redSlider), ValueOf(greenSlider), ValueOf(blueSlider), 1);
    const Color d = color - oldColor;
    // One channel moved by 0.001 gives 0.000001, above the limit, so it is sent; unmoved sliders
    // stop here.
    if (d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a < kMinChange) return;
    auto* tuning = dynamic_cast<VEKO_VehicleUpgrade_CustomizationManager*>(
        VEKO_UI_Customizer::ActiveManager(*this, VEKO_UpgradeComponent::Slot::Customization));
    if (!tuning) return;
    if (colorType == ColorType::Headlights)
        tuning->SetHeadlightsColor(color);
    else
        tuning->SetSmokeColor(color);
    // Reached only after a send: while no manager is found, oldColor stays behind and the change
    // is tried again next frame.
    oldColor = color;
}

PLATFORM_REGISTER_COMPONENT(VEKO_ColorPickerBySliders, VEKO_UIComponent) {
    t.field("colorType", &VEKO_ColorPickerBySliders::colorType);
    t.field("redSlider", &VEKO_ColorPickerBySliders::redSlider);
    t.field("greenSlider", &VEKO_ColorPickerBySliders::greenSlider);
    t.field("blueSlider", &VEKO_ColorPickerBySliders::blueSlider);
}
PLATFORM_REGISTER_ENUM(VEKO_ColorPickerBySliders::ColorType, "WheelSmoke", "Headlights");
