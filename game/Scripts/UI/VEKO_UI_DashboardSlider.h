#pragma once
// Four-position slider of the semi-automatic gearbox: 0 D, 1 N, 2 R, 3 P.
// Only a change of the whole-number position sends a gear; the position at
// creation is taken as the start, so it sends nothing.

#include "Base/VEKO_UIComponent.h"
#include "UI/VEKO_UI_DashboardButton.h"

#include "platform/ui/Slider.h"

class VEKO_UI_DashboardSlider : public VEKO_UIComponent {
    PLATFORM_COMPONENT(VEKO_UI_DashboardSlider)
public:
    VEKO_UI_DashboardButton::ButtonType buttonType = VEKO_UI_DashboardButton::ButtonType::AutomaticGear_D; // not used
    platform::Ref<platform::ui::Slider> slider; // own slider when not set
    int sliderValue = 0;
    int sliderValueOld = 0;

protected:
    void onCreate() override;
    void onFrame() override;
};
