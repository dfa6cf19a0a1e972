/*
 * Turns key presses, loss of focus and bound button calls into one open or closed state, which is
 * simply whether the pause panel is active. Opening and closing both send the controller its call
 * by name through CallController, so the panel and the level's pause change together.
 */
#include "LevelPauseMenu.h"

#include "Demo/VEKO_Demo.h"

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/InputSystem.h"

bool LevelPauseMenu::IsOpen() const {
    const platform::Object* panel = pausePanel.get();
    return panel && panel->activeSelf();
}

// activeInHierarchy, unlike activeSelf, is false under a switched-off parent, so a panel blocks
// only while it can be seen.
bool LevelPauseMenu::Blocked() const {
    for (const auto& panel : blockingPanels)
        if (const platform::Object* o = panel.get(); o && o->activeInHierarchy()) return true;
    return false;
}

// Offers the call to each target until one accepts it. This menu is a call target on the same
// object too, hence the skip.
void LevelPauseMenu::CallController(const std::string& call) {
    for (IButtonCallTarget* receiver : object().getComponents<IButtonCallTarget>())
        if (receiver != this && receiver->CallBound(call, 0)) return;
    platform::Log::warning("LevelPauseMenu: no controller on " + object().name() + " knows '" + call + "'");
}

bool LevelPauseMenu::OpenPauseMenu() {
    platform::Object* panel = pausePanel.get();
    // Without a panel there would be nothing on screen to resume from.
    if (!panel || IsOpen() || Blocked()) return false;
    CallController("PauseLevel");
    panel->setActive(true);
    if (platform::Object* button = pauseButton.get()) button->setActive(false);
    return true;
}

bool LevelPauseMenu::ResumeFromPause() {
    if (!IsOpen()) return false;
    pausePanel->setActive(false);
    if (platform::Object* button = pauseButton.get()) button->setActive(true);
    CallController("ResumeLevel");
    return true;
}

// With the menu closed the resume does nothing and the respawn still happens.
void LevelPauseMenu::RespawnFromPause() {
    ResumeFromPause();
    if (VEKO_Demo* spawner = platform::Runtime::current().findFirstOfType<VEKO_Demo>()) spawner->RespawnLocal();
    else platform::Log::warning("LevelPauseMenu: no car spawner in the scene, nothing to respawn");
}

void LevelPauseMenu::onFrame() {
    platform::InputSystem& input = platform::InputSystem::instance();
    // Escape in a focused text field leaves the field (it cancels the edit), never pauses.
    const bool escape = input.keyboard().wasPressedThisFrame("escape") && !input.keyboardCapturedThisFrame();
    // Both buttons in one frame toggle the menu once. Keyboard capture holds back Escape only, not
    // start.
    if (!escape && !input.gamepad().wasPressedThisFrame("start")) return;
    if (IsOpen()) ResumeFromPause();
    else OpenPauseMenu();
}

// Focus lost or minimised: the menu opens and stays until the player resumes.
void LevelPauseMenu::onApplicationPause(bool paused) {
    if (paused) OpenPauseMenu();
}

bool LevelPauseMenu::CallBound(const std::string& call, int) {
    // The result says whether the name is known, not whether the menu changed.
    if (call == "OpenPauseMenu") OpenPauseMenu();
    else if (call == "ResumeFromPause") ResumeFromPause();
    else if (call == "RespawnLocal") RespawnFromPause();
    else return false;
    return true;
}

PLATFORM_REGISTER_COMPONENT(LevelPauseMenu, platform::Component) {
    t.field("pausePanel", &LevelPauseMenu::pausePanel);
    t.field("pauseButton", &LevelPauseMenu::pauseButton);
    t.field("blockingPanels", &LevelPauseMenu::blockingPanels);
}
