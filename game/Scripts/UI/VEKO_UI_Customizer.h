#pragma once
// The in-game customisation panel's switcher: opens one sub-panel at a time,
// greys out the buttons of parts the active player car does not have and
// shows the coins its purchases are paid from.
// Its helpers find the active player car's customiser and managers for the
// panel's widgets (none while no player car is active).

#include "Base/VEKO_UIComponent.h"
#include "Base/VEKO_UpgradeComponent.h"
#include "IButtonCallTarget.h"

#include "platform/base/Ref.h"

#include <array>

namespace platform::ui {
class Button;
class Text;
} // namespace platform::ui

class VEKO_Customizer;

class VEKO_UI_Customizer : public VEKO_UIComponent, public IButtonCallTarget {
    PLATFORM_COMPONENT(VEKO_UI_Customizer)
public:
    // Sub-panels in the order of their buttons (and of OpenCustomizationPanel's argument).
    enum Page { Paints, Wheels, Customization, Upgrades, Spoilers, Sirens, Decals, Neons, PageCount };

    void OpenCustomizationPanel(platform::Object* panel);
    void CloseCustomizationPanels();
    // ButtonCall "OpenCustomizationPanel" with the page as argument, "CloseCustomizationPanels", and
    // "ClosePanel" (hides the whole panel).
    bool CallBound(const std::string& call, int argument) override;

    static VEKO_Customizer* ActiveCustomizer(VEKO_UIComponent& from);
    static VEKO_UpgradeComponent* ActiveManager(VEKO_UIComponent& from, VEKO_UpgradeComponent::Slot slot);

    platform::Ref<platform::Object> paints, wheels, customization, upgrades, spoilers, sirens, decals, neons;
    platform::Ref<platform::ui::Button> paintsButton, wheelsButton, customizationButton, upgradesButton,
        spoilersButton, sirensButton, decalsButton, neonsButton;
    // The player's coins, beside the colours and levels they pay for (optional).
    platform::Ref<platform::ui::Text> coinsText;

protected:
    void onFrame() override;

private:
    std::array<platform::Ref<platform::Object>*, PageCount> Pages();
};
