#pragma once
// A tuning slider of the in-game panel: shows one field of the active
// player car's tuning record when enabled and sets it (saved) when moved.

#include "Base/VEKO_UIComponent.h"

#include "platform/base/Ref.h"

namespace platform::ui {
class Slider;
class Text;
} // namespace platform::ui

class VEKO_UI_CustomizationSlider : public VEKO_UIComponent {
    PLATFORM_COMPONENT(VEKO_UI_CustomizationSlider)
public:
    enum class CustomizationClass {
        Cambers_Front, Cambers_Rear, SuspensionSprings_Front, SuspensionSprings_Rear, SuspensionDistances_Front,
        SuspensionDistances_Rear, SuspensionDampers_Front, SuspensionDampers_Rear, SuspensionTargets_Front,
        SuspensionTargets_Rear
    };

    void OnSlider();

    CustomizationClass customizationClass = CustomizationClass::Cambers_Front;
    platform::Ref<platform::ui::Slider> slider; // the slider on this object
    platform::Ref<platform::ui::Text> sliderValue;

protected:
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

private:
    void ShowValue();
};
