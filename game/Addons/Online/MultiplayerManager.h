#pragma once
// The room scene's small menu: the pause panel, the lobby manager's chat
// controls, and the way home (leave the room, clear the chat, load
// "MainMenu" behind a loading screen). Pausing does not stop the game: the
// room keeps running and the time scale is left alone.

#include "IButtonCallTarget.h"

#include "platform/core/Component.h"
#include "platform/base/Ref.h"
#include "platform/time/Routine.h"

namespace platform {
class Object;
namespace ui {
class Slider;
}
} // namespace platform

class VEKO_PhotonManager;

class MultiplayerManager : public platform::Component, public IButtonCallTarget {
    PLATFORM_COMPONENT(MultiplayerManager)
public:
    // The room scene's buttons: GamePause, GameResume, ShowChat, HideChat, GoToHome.
    bool CallBound(const std::string& call, int argument) override;
    void GamePause();
    void GameResume();
    void HideChat();
    void ShowChat();
    void GoToHome();
    // Destroys every active object named "VEKO_PhotonScripts".
    void DestroyVEKOPhotonScripts();

    platform::Ref<platform::Object> pausePanel;
    platform::Ref<platform::Object> loadingScreen;
    platform::Ref<platform::ui::Slider> loadingSlider;
    bool homeLoading = false; // the menu load routine runs

protected:
    void onStart() override;

private:
    VEKO_PhotonManager* Manager();
    platform::Routine LoadMenu();
    platform::Ref<VEKO_PhotonManager> photonManager;
};
