#pragma once
// Fills a label with the vehicle package's credits when enabled.

#include "Base/VEKO_UIComponent.h"

#include "platform/ui/Text.h"

class VEKO_UI_CreditsText : public VEKO_UIComponent {
    PLATFORM_COMPONENT(VEKO_UI_CreditsText)
public:
    static constexpr const char* CREDITS = "VEKO Vehicle Kit 1.0\nDriving framework\nThe game team";

    platform::Ref<platform::ui::Text> text; // own label when not set

protected:
    void onEnable() override;
};
