#pragma once
// Three sliders that pick the active player car's headlight or tyre-smoke
// colour; a change is sent to the tuning manager (which stores it) only when
// the sliders actually moved.

#include "Base/VEKO_UIComponent.h"

#include "platform/base/Ref.h"
#include "platform/math/Color.h"

namespace platform::ui {
class Slider;
} // namespace platform::ui

class VEKO_ColorPickerBySliders : public VEKO_UIComponent {
    PLATFORM_COMPONENT(VEKO_ColorPickerBySliders)
public:
    enum class ColorType { WheelSmoke, Headlights };

    ColorType colorType = ColorType::Headlights;
    platform::Color color{1, 1, 1, 1};
    platform::Color oldColor{1, 1, 1, 1};
    platform::Ref<platform::ui::Slider> redSlider, greenSlider, blueSlider;

protected:
    void onEnable() override;
    void onFrame() override;
};
