#pragma once
// Options-panel dropdown of the graphics quality level.

#include "Base/VEKO_UIComponent.h"

#include "platform/ui/Dropdown.h"

class VEKO_UI_SetQuality : public VEKO_UIComponent {
    PLATFORM_COMPONENT(VEKO_UI_SetQuality)
public:
    platform::Ref<platform::ui::Dropdown> dropdown; // own dropdown when not set

    void SetQualityLevel(platform::ui::Dropdown& changed);

protected:
    void onCreate() override;
    void onEnable() override;
    void onDestroy() override;
};
