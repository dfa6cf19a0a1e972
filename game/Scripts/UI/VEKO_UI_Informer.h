#pragma once
// Short on-screen messages: each one shows the message panel for timer
// seconds (a new one replaces the text and restarts the time). Every text
// of VEKO_Events::OnVEKOUIInformer is shown while enabled.

#include "Base/VEKO_UIComponent.h"

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"

#include <string>

class VEKO_UI_Informer : public VEKO_UIComponent {
    PLATFORM_COMPONENT(VEKO_UI_Informer)
public:
    static constexpr float DEFAULT_DISPLAY_SECONDS = 3.0f;

    // The cached instance, else the first in the scene.
    static VEKO_UI_Informer* Instance();

    // Dropped silently without a label or a panel.
    void Display(const std::string& info);

    platform::Ref<platform::ui::Text> informerText;
    platform::Ref<platform::ui::CanvasGroup> cGroup; // on the message panel
    float timer = DEFAULT_DISPLAY_SECONDS;          // s a message stays
    float time = 0.0f;                              // s left

protected:
    void onEnable() override;
    void onDisable() override;
    void onFrame() override;

private:
    static inline platform::Ref<VEKO_UI_Informer> m_Instance;
};
