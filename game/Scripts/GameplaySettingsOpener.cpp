/*
 * Searches the scene's ToggleObjects for one whose target bears the panel's name and opens the
 * panel through that toggle rather than directly.
 */
#include "GameplaySettingsOpener.h"

#include "ToggleObject.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"

bool GameplaySettingsOpener::OpenSettings() {
    for (ToggleObject* toggle : platform::Runtime::current().findAllOfType<ToggleObject>(true)) {
        platform::Object* panel = toggle->targetObject.get();
        if (!panel || panel->name() != PANEL_NAME) continue;
        // Called only for an inactive panel, so a repeated OpenSettings leaves an open one showing
        // and still returns true.
        if (!panel->activeSelf()) toggle->Toggle();
        return true;
    }
    platform::Log::warning("GameplaySettingsOpener: this scene has no gameplay settings panel");
    return false;
}

bool GameplaySettingsOpener::CallBound(const std::string& call, int) {
    if (call != "OpenSettings") return false;
    OpenSettings();
    return true;
}

PLATFORM_REGISTER_COMPONENT(GameplaySettingsOpener, platform::Component) {}
