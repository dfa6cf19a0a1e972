#pragma once
// Options-panel dropdown of the global audio pause: 1 paused, anything else playing.

#include "Base/VEKO_UIComponent.h"

#include "platform/ui/Dropdown.h"

class VEKO_UI_SetAudio : public VEKO_UIComponent {
    PLATFORM_COMPONENT(VEKO_UI_SetAudio)
public:
    platform::Ref<platform::ui::Dropdown> dropdown; // own dropdown when not set

    void SetAudio(platform::ui::Dropdown& changed);

protected:
    void onCreate() override;
    void onEnable() override;
    void onDestroy() override;
};
