#pragma once
// Prints a slider's value with one decimal.

#include "Base/VEKO_UIComponent.h"

#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

class VEKO_UISliderTextReader : public VEKO_UIComponent {
    PLATFORM_COMPONENT(VEKO_UISliderTextReader)
public:
    platform::Ref<platform::ui::Slider> slider; // nearest at or above this object when not set
    platform::Ref<platform::ui::Text> text;     // first label among the children when not set

protected:
    void onCreate() override;
    void onFrame() override;
};
