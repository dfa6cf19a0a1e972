#pragma once
// One arcade level in play: the level-number banner (real time), the clock
// counting down from T × 1.6 (scaled time), the live stars (3 within T, 2
// within T × 1.3, 1 within T × 1.6), the finish and failed panels, the stored
// progress ("ArcadeLevelStars_" + n only rises, "ArcadeUnlockedLevel" rises
// past the completed level) and the reward plus collected fence bonuses paid
// into "AllCoins". The level number comes from "LevelsArcade".

#include "platform/core/Component.h"
#include "platform/base/Ref.h"

#include <string>

namespace platform::ui {
class Text;
}

class LevelSettings;

class LevelsArcade : public platform::Component {
    PLATFORM_COMPONENT(LevelsArcade)
public:
    static constexpr const char* LEVEL_KEY = "LevelsArcade";
    static constexpr const char* UNLOCKED_KEY = "ArcadeUnlockedLevel";
    static constexpr const char* STARS_KEY = "ArcadeLevelStars_";
    static constexpr const char* COINS_KEY = "AllCoins";
    static constexpr float kTwoStarsFactor = 1.3f; // × T
    static constexpr float kOneStarFactor = 1.6f;  // × T, also the clock's start

    // ---- called by the triggers, the fences and the advertisement ----------------
    void LevelCompleted();
    void LevelFailed();
    void AddBonus(int amount);
    // Pays the finished level's reward and bonus once more; only after a
    // completion, and only once.
    void DoubleFinishReward();
    int GetStars() const;

    // "00" format: 7 gives "07", 12 gives "12".
    static std::string TwoDigits(int value);
    // "mm:ss" of a clock value (negative shows as 0).
    static std::string ClockText(float seconds);
    static int StoredLevel();

    // ---- scene data ------------------------------------------------------------
    platform::Ref<platform::ui::Text> timerText;
    platform::Ref<platform::Object> star1, star2, star3;
    platform::Ref<platform::Object> arcadeLevelPanel;
    platform::Ref<platform::Object> finishPanel, failedPanel;
    platform::Ref<platform::ui::Text> finishLevelText;
    platform::Ref<platform::Object> finishStar1, finishStar2, finishStar3;
    platform::Ref<platform::ui::Text> incomeText, bonusText, totalText;
    platform::Ref<platform::Object> levelNumberPanel;
    platform::Ref<platform::ui::Text> levelNumberText;
    float levelNumberDuration = 4.0f; // s of real time
    platform::Ref<platform::Object> bonusNotification;
    platform::Ref<platform::ui::Text> bonusNotificationText;
    float bonusNotificationTime = 1.5f; // s of scaled time

    // ---- state -------------------------------------------------------------------
    platform::Ref<LevelSettings> levelSettings;
    float threeStarsTime = 0, twoStarsTime = 0, oneStarTime = 0, maxTime = 0; // s
    float elapsedTime = 0.0f;   // s driven
    float timeRemaining = 0.0f; // s on the clock
    bool levelEnded = false;
    bool levelCompleted = false; // the end was a completion
    bool rewardDoubled = false;
    int income = 0, bonus = 0, total = 0; // coins

protected:
    void onStart() override;
    void onFrame() override;

private:
    void EndLevel(bool success);
    void SaveProgress(int level, int stars);
    void AddFinishReward();
    void ShowClock();
    void ShowLiveStars();
    platform::Routine HideLevelNumber();
    platform::Routine ShowBonusNotice();

    platform::RoutineId m_bonusNotice = 0;
};
