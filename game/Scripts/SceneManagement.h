#pragma once
// The main menu: switches its panels, shows the coin balance ("AllCoins")
// with a 0.5 s count-up, stores the play-mode and arcade-level choices, and
// loads the village (build index 2) and the arcade scene (build index 4)
// behind the loading screen with a random tip. The garage, the menu
// advertisement and the lobby are reached through guarded calls: the menu
// works on without them.
//
// The developer coin tools exist only in builds with GAME_DEVELOPER_TOOLS.

#include "IButtonCallTarget.h"

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/time/Routine.h"

#include <string>

namespace platform::ui {
class Slider;
class Text;
} // namespace platform::ui

class MenuADS;
class MessageContainer;

class SceneManagement : public platform::Component, public IButtonCallTarget {
    PLATFORM_COMPONENT(SceneManagement)
public:
    static constexpr int kVillageBuildIndex = 2;
    static constexpr int kArcadeBuildIndex = 4;
    static constexpr float kCountDuration = 0.5f;   // s of the coin count-up
    static constexpr int kFramesAfterActivation = 30;

    static inline int allCoins = 0; // mirror of the stored "AllCoins"

    // ---- panels ------------------------------------------------------------
    void hideHome();
    void GoToPlay();
    void GoToPlayBack();
    void GoToMissions();
    void GoToMissionsBack();
    void GoToArcade();
    void GoToArcadeBack();
    void GoToGarage();
    void GoToGarageBack();
    void GoToSettings();
    void GoToSettingsBack();
    void GoToAccount();
    void GoToAccountBack();
    void GoToMultiplayer();
    void GoToMultiplayerBack();
    void ExitRoomsViewMultiplayer();
    void hideAll();
    void GoToHome();

    // ---- choices and loads ----------------------------------------------------
    void GoToSinglePlayerMode();
    void GoToMultiPlayerMode();
    void SelectArcadeLevel(int level);
    void GoToVillage();
    void GoToLevelsArcade();
    void GoToMultiplayerOffline();

    // ---- coins -----------------------------------------------------------------
    void UpdateUI();
#ifdef GAME_DEVELOPER_TOOLS
    void AdaugaBani();
    void AdaugaBaniCustom(int bani);
    void ZeroCoins();
    void DeleteAllKeystash();
#endif

    // The count-up's value at fraction t (0..1) between start and target,
    // in single precision, rounded half to even.
    static int CountValue(int start, int target, float t);

    // ---- lookups ---------------------------------------------------------------
    // The last object of that name (inactive ones too) kept across loads,
    // else the last one in the other loaded scenes, else none.
    static platform::Object* FindObjectAnywhere(const std::string& objectName);
    void FindMultiplayerPanel();

    bool CallBound(const std::string& call, int argument) override;

    // ---- scene data --------------------------------------------------------------
    platform::Ref<platform::ui::Text> allCoinsText;
    platform::Ref<platform::Object> homePanel, multiplayerPanel, garagePanel, settingsPanel, accountPanel, playPanel;
    platform::Ref<platform::Object> playMiniPanel, missionsMiniPanel, arcadeMiniPanel;
    platform::Ref<platform::Object> loadingScreen;
    MessageContainer* messageContainer = nullptr;
    platform::Ref<platform::ui::Text> messageText;
    platform::Ref<platform::ui::Slider> loadingSlider;
    platform::Ref<platform::Object> multiplayerPanelPhoton; // the online panel root "VEKO_PhotonScripts"
    platform::Ref<MenuADS> menuAds; // released before the menu loads a driving scene

protected:
    void onCreate() override;

private:
    platform::Routine CountCoins();
    platform::Routine LoadSceneByIndex(int buildIndex);
    void ShowCoins(int value);
};
