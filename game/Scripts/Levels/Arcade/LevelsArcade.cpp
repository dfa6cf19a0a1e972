/*
 * Runs one arcade level from start to payout. onStart derives the time limits from the
 * LevelSettings it finds, onFrame moves the clock and the live stars, and a timeout, LevelFailed
 * or LevelCompleted ends the level through EndLevel. levelEnded is the shared guard: once it is
 * set, the clock stands still and later triggers do nothing. Completion then rates the frozen
 * time, fills the finish panel, saves progress and pays the coins, and DoubleFinishReward may pay
 * the same sum again.
 */
#include "LevelsArcade.h"

#include "LevelSettings.h"
#include "Levels/LevelCoins.h"
#include "Levels/LevelPause.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using platform::KeyValueStore;
using platform::Object;
using platform::Ref;

namespace {
// A reference that yields null is skipped, so a panel or star missing from the scene does not stop
// the level.
void Show(const Ref<Object>& object, bool on) {
    if (Object* o = object.get()) o->setActive(on);
}
void Write(const Ref<platform::ui::Text>& label, const std::string& text) {
    if (platform::ui::Text* t = label.get()) t->text = text;
}
} // namespace

std::string LevelsArcade::TwoDigits(int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d", value);
    return buffer;
}

std::string LevelsArcade::ClockText(float seconds) {
    const float t = std::max(seconds, 0.0f);
    // Both parts round down: 95.9 s gives 1 minute and 35 seconds, shown as "01:35".
    return TwoDigits(static_cast<int>(std::floor(t / 60.0f))) + ":" + TwoDigits(static_cast<int>(std::floor(std::fmod(t, 60.0f))));
}

int LevelsArcade::StoredLevel() { return KeyValueStore::current().getInt(LEVEL_KEY, 1); }

void LevelsArcade::onStart() {
    levelSettings = platform::Runtime::current().findFirstOfType<LevelSettings>();
    LevelSettings* settings = levelSettings.get();
    if (!settings) {
        platform::Log::error("Nu există niciun LevelSettings activ în scenă!");
        // Disabling does more than stop the frames: LevelCompleted and LevelFailed test enabled(),
        // so a level without limits cannot be ended by its triggers.
        setEnabled(false);
        return;
    }
    Write(levelNumberText, TwoDigits(StoredLevel()));
    Show(levelNumberPanel, true);
    startRoutine(HideLevelNumber());

    // With T = 60 the limits are 60, 78 and 96 s. The clock starts at 96, so it runs out together
    // with the one-star time.
    const float T = settings->ThreeStarsTime();
    threeStarsTime = T;
    twoStarsTime = T * kTwoStarsFactor;
    oneStarTime = maxTime = T * kOneStarFactor;
    timeRemaining = maxTime;
    elapsedTime = 0.0f;
    levelEnded = false;

    Show(arcadeLevelPanel, true);
    Show(finishPanel, false);
    Show(failedPanel, false);
    ShowClock();
    ShowLiveStars();
}

platform::Routine LevelsArcade::HideLevelNumber() {
    // Real time, so the banner leaves even while the game is paused.
    co_await platform::WaitRealSeconds(levelNumberDuration);
    Show(levelNumberPanel, false);
}

void LevelsArcade::onFrame() {
    if (levelEnded) return;
    const float dt = platform::Time::deltaTime();
    elapsedTime += dt;
    timeRemaining -= dt;
    // Running out of time fails the level at once, before the clock and stars are redrawn for this
    // frame.
    if (timeRemaining <= 0.0f) {
        EndLevel(false);
        return;
    }
    ShowClock();
    ShowLiveStars();
}

void LevelsArcade::ShowClock() { Write(timerText, ClockText(timeRemaining)); }

void LevelsArcade::ShowLiveStars() {
    // The three tests are independent: at 70 s with T = 60, star3 is off while star2 and star1
    // stay on.
    Show(star3, elapsedTime <= threeStarsTime);
    Show(star2, elapsedTime <= twoStarsTime);
    Show(star1, elapsedTime <= oneStarTime);
}

// The tightest limit is tested first, so the first match is the best rating; a time exactly on a
// limit still earns its stars.
int LevelsArcade::GetStars() const {
    if (elapsedTime <= threeStarsTime) return 3;
    if (elapsedTime <= twoStarsTime) return 2;
    if (elapsedTime <= oneStarTime) return 1;
    return 0;
}

void LevelsArcade::EndLevel(bool success) {
    // From here onFrame returns early, so elapsedTime keeps the value that GetStars rates.
    levelEnded = true;
    LevelPause::Pause();
    Show(arcadeLevelPanel, false);
    Show(success ? finishPanel : failedPanel, true);
}

void LevelsArcade::LevelFailed() {
    if (levelEnded || !enabled()) return;
    EndLevel(false);
}

void LevelsArcade::LevelCompleted() {
    if (levelEnded || !enabled()) return;
    EndLevel(true);
    // levelEnded is true after a failure as well; this flag is what lets DoubleFinishReward tell
    // the two apart.
    levelCompleted = true;
    const int n = StoredLevel();
    const int stars = GetStars();
    const int reward = levelSettings.get() ? levelSettings.get()->Reward() : 0;
    income = reward;
    total = reward + bonus;
    Write(finishLevelText, TwoDigits(n));
    Show(finishStar1, stars > 0);
    Show(finishStar2, stars > 1);
    Show(finishStar3, stars > 2);
    Write(incomeText, std::to_string(income));
    Write(bonusText, std::to_string(bonus));
    Write(totalText, std::to_string(total));
    SaveProgress(n, stars);
    AddFinishReward();
}

void LevelsArcade::SaveProgress(int level, int stars) {
    KeyValueStore& store = KeyValueStore::current();
    // A completion is stored with at least one star, even if GetStars gave 0.
    const int s = std::clamp(stars, 1, 3);
    const std::string key = STARS_KEY + std::to_string(level);
    if (store.getInt(key, 0) < s) store.setInt(key, s);
    // Finishing level 5 while 5 is the highest unlocked opens level 6; replaying level 3 after
    // that leaves the 6 in place.
    if (level >= store.getInt(UNLOCKED_KEY, 1)) store.setInt(UNLOCKED_KEY, level + 1);
    store.flush();
}

void LevelsArcade::AddFinishReward() { LevelCoins::Add(income + bonus); }

void LevelsArcade::DoubleFinishReward() {
    // A failed level has nothing to double, and a doubled one is paid out.
    if (!levelEnded || !levelCompleted || rewardDoubled) return;
    // LevelCompleted has already paid once. With income 100 and bonus 20 the labels change to 200,
    // 40 and 240, while only another 120 coins are added.
    rewardDoubled = true;
    Write(incomeText, std::to_string(2 * income));
    Write(bonusText, std::to_string(2 * bonus));
    Write(totalText, std::to_string(2 * (income + bonus)));
    LevelCoins::Add(income + bonus);
    platform::Log::info("Reward doubled. Added extra coins: " + std::to_string(income + bonus));
}

void LevelsArcade::AddBonus(int amount) {
    bonus += amount;
    std::string notice = "+";
    notice += std::to_string(amount);
    Write(bonusNotificationText, notice);
    // An older notice still waiting would hide the panel early and cut this one short, so it is
    // stopped and the display time starts over.
    if (m_bonusNotice != 0) stopRoutine(m_bonusNotice);
    m_bonusNotice = startRoutine(ShowBonusNotice());
}

platform::Routine LevelsArcade::ShowBonusNotice() {
    Show(bonusNotification, true);
    co_await platform::WaitSeconds(bonusNotificationTime);
    Show(bonusNotification, false);
    // Zero marks that no notice is running, so the next AddBonus has nothing to stop.
    m_bonusNotice = 0;
}

PLATFORM_REGISTER_COMPONENT(LevelsArcade, platform::Component) {
    t.field("timerText", &LevelsArcade::timerText);
    t.field("star1", &LevelsArcade::star1);
    t.field("star2", &LevelsArcade::star2);
    t.field("star3", &LevelsArcade::star3);
    t.field("arcadeLevelPanel", &LevelsArcade::arcadeLevelPanel);
    t.field("finishPanel", &LevelsArcade::finishPanel);
    t.field("failedPanel", &LevelsArcade::failedPanel);
    t.field("finishLevelText", &LevelsArcade::finishLevelText);
    t.field("finishStar1", &LevelsArcade::finishStar1);
    t.field("finishStar2", &LevelsArcade::finishStar2);
    t.field("finishStar3", &LevelsArcade::finishStar3);
    t.field("incomeText", &LevelsArcade::incomeText);
    t.field("bonusText", &LevelsArcade::bonusText);
    t.field("totalText", &LevelsArcade::totalText);
    t.field("levelNumberPanel", &LevelsArcade::levelNumberPanel);
    t.field("levelNumberText", &LevelsArcade::levelNumberText);
    t.field("levelNumberDuration", &LevelsArcade::levelNumberDuration);
    t.field("bonusNotification", &LevelsArcade::bonusNotification);
    t.field("bonusNotificationText", &LevelsArcade::bonusNotificationText);
    t.field("bonusNotificationTime", &LevelsArcade::bonusNotificationTime);
}
