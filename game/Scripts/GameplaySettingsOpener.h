#pragma once
// Opens the driving scene's gameplay settings panel from another interface
// (a pause menu's SETTINGS button calls "OpenSettings" on its tree's root).

#include "IButtonCallTarget.h"

#include "platform/core/Component.h"

class GameplaySettingsOpener : public platform::Component, public IButtonCallTarget {
    PLATFORM_COMPONENT(GameplaySettingsOpener)
public:
    static constexpr const char* PANEL_NAME = "GameplaySettingsPanel";

    // Shows the panel (and lights its button's mark); false when the scene has none.
    bool OpenSettings();
    bool CallBound(const std::string& call, int argument) override;
};
