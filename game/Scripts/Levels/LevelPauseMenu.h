#pragma once
// The driving scenes' pause menu. The HUD's pause button, Escape, the
// gamepad's start button and the window losing focus or being minimised all
// open it: the controller on the same object pauses (PauseLevel) and the
// panel shows its way on (resume, home, respawn or restart). Escape or start
// again, or RESUME, close it and resume (ResumeLevel). While a panel that
// already holds the game (an end panel, the loading screen) shows, nothing
// opens, so a resume can never run a level that has ended. Escape typed into
// a focused text field ends the edit there and opens nothing.

#include "IButtonCallTarget.h"

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/base/Ref.h"

#include <string>
#include <vector>

class LevelPauseMenu : public platform::Component, public IButtonCallTarget {
    PLATFORM_COMPONENT(LevelPauseMenu)
public:
    // False when the menu is already open or another panel holds the game.
    bool OpenPauseMenu();
    // False when the menu was not open.
    bool ResumeFromPause();
    bool IsOpen() const;
    // Closes the menu and puts the player's car back at the spawn point.
    void RespawnFromPause();
    bool CallBound(const std::string& call, int argument) override;

    // ---- scene data ------------------------------------------------------------
    platform::Ref<platform::Object> pausePanel;
    platform::Ref<platform::Object> pauseButton;                // the HUD's pause button
    std::vector<platform::Ref<platform::Object>> blockingPanels; // end panels, loading screen

protected:
    void onFrame() override;
    void onApplicationPause(bool paused) override;

private:
    bool Blocked() const;
    // Runs a call of the level controller on this object.
    void CallController(const std::string& call);
};
