#pragma once
// The play controller of the single-player village. At creation it reads the
// mission record ("MISSIONS_DATA") and switches the scene to the open world
// or to exactly one level of one mode (manager, mode interface and that
// level's object on). It hosts the finish and failed panels, pays a finish
// into "AllCoins" (saturating, never wrapping) and keeps the best stars.
// The coin payment and the record are written together and flushed in one
// go, so a kill after the panel shows loses neither. Every way out of the
// scene (home, restart, next) restores time scale 1 and unpaused audio first.

#include "IButtonCallTarget.h"
#include "Levels/ILevelEndPanel.h"
#include "MissionsManagement.h"

#include "Base/VEKO_GenericComponent.h"

#include "platform/core/Object.h"
#include "platform/core/Ref.h"
#include "platform/time/Routine.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::ui {
class Slider;
class Text;
} // namespace platform::ui

class LevelsADS;
class MessageContainer;

class SingleplayerManager : public VEKO_GenericComponent, public IButtonCallTarget, public ILevelEndPanel {
    PLATFORM_COMPONENT(SingleplayerManager)
public:
    using MissionsData = MissionsManagement::MissionsData;
    using MissionMode = MissionsManagement::MissionMode;

    static constexpr const char* SAVE_KEY = MissionsManagement::SAVE_KEY;
    static constexpr const char* COINS_KEY = "AllCoins";

    // ---- called by the level managers -----------------------------------------
    // Both return whether a panel is now on screen; the caller pauses the game
    // only then, so an end never freezes the player without a way out.
    bool ShowLevelFinish(int stars, int incomeValue, int bonusValue) override;
    bool ShowLevelFailed() override;
    // The rewarded advertisement of the finish panel was watched: pays the last
    // finish once more. Refused before a finish and after it already paid.
    void DoubleLevelReward();
    // Adds to the stored balance (saturating) and flushes.
    static void AddCoins(int amount);

    // ---- buttons -----------------------------------------------------------------
    void PauseLevel();
    void ResumeLevel();
    void GoToHome();
    void RestartLevel();
    void NextLevel();

    // Levels of the selected mode in this scene; 0 without a record.
    int GetTotalLevels() const;
    static const char* ModeName(MissionMode mode);
    bool CallBound(const std::string& call, int argument) override;

    std::optional<MissionsData> missionsData; // read at creation
    int currentLevelReward = 0; // coins, income + bonus of the last finish
    int currentLevelIncome = 0; // coins
    int currentLevelBonus = 0;  // coins
    bool rewardDoubled = false; // the last finish was already paid twice

    // ---- scene data --------------------------------------------------------------
    platform::Ref<platform::Object> loadingScreen;
    MessageContainer* messageContainer = nullptr; // loading tips, a shared asset
    platform::Ref<platform::ui::Text> messageText;
    platform::Ref<platform::ui::Slider> loadingSlider;
    platform::Ref<platform::Object> freeRoad;
    platform::Ref<platform::Object> parkingManager;
    platform::Ref<platform::Object> parkingUI;
    std::vector<platform::Ref<platform::Object>> parkingLevels; // level n at n - 1
    platform::Ref<platform::Object> checkpointManager;
    platform::Ref<platform::Object> checkpointUI;
    std::vector<platform::Ref<platform::Object>> checkpointLevels;
    platform::Ref<platform::Object> countdownManager;
    platform::Ref<platform::Object> countdownUI;
    std::vector<platform::Ref<platform::Object>> countdownLevels;
    platform::Ref<platform::Object> respawnBtn;
    platform::Ref<platform::Object> restartBtn;
    platform::Ref<platform::Object> levelFailedPanel;
    platform::Ref<platform::ui::Text> failedNrLevel;
    platform::Ref<platform::Object> levelFinishPanel;
    platform::Ref<platform::ui::Text> finishNrLevel;
    platform::Ref<platform::Object> star01;
    platform::Ref<platform::Object> star02;
    platform::Ref<platform::Object> star03;
    platform::Ref<platform::ui::Text> income;
    platform::Ref<platform::ui::Text> bonus;
    platform::Ref<platform::ui::Text> total;
    platform::Ref<platform::Object> nextButton;
    platform::Ref<LevelsADS> levelsADS; // the finish panel's advertisement, released on leaving

protected:
    void onCreate() override;

private:
    void SetupGameplay();
    void SetupPauseButtons();
    void SetupOpenWorld();
    void SetupMission();
    void SetupMode(platform::Object* manager, platform::Object* ui,
                   const std::vector<platform::Ref<platform::Object>>& levels, int levelNumber,
                   const std::string& modeName);
    // Writes the best stars into the record without flushing; false (logged) when
    // the selection lies outside the record.
    bool SaveLevelResult(int stars);
    static void WriteCoins(int amount);
    void StoreRecord();
    void ShowRewardLabels();
    void LeaveScene();

    platform::Routine LoadSceneMainMenu();
    platform::Routine RestartScene();

    bool m_leaving = false; // a scene load is under way; buttons do nothing more
};
