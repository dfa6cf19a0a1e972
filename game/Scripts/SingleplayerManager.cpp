/*
 * Sets up a single-player scene from the stored mission record and handles the end of a level, its
 * payment and the ways out. onCreate parses the record into missionsData, and the setup methods
 * switch scene objects on or off from it. The level end methods later read the same selection to
 * save stars, fill the panels and decide whether a next level exists. Coins and the record pass
 * through the key-value store, where writing and flushing are separate steps so that several
 * writes can share one flush. Leaving goes through LeaveScene before a load routine starts, and
 * m_leaving blocks a second departure.
 */
#include "SingleplayerManager.h"

#include "Google/LevelsADS.h"
#include "Levels/LevelSceneLoads.h"

#include "MessageContainer.h"

#include "platform/audio/AudioListener.h"
#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <climits>
#include <cstdint>

using platform::Log::error;
using platform::Log::info;
using platform::Log::warning;

namespace {

constexpr const char* kNoRecord = "SingleplayerManager: missionsData nu este disponibil.";

// An unset reference is skipped silently, so callers can pass optional scene objects without
// checking them; where a missing object deserves a warning, the caller tests for it separately.
void SetActive(const platform::Ref<platform::Object>& object, bool active) {
    if (platform::Object* o = object.get()) o->setActive(active);
}

void SetLabel(const platform::Ref<platform::ui::Text>& label, int value) {
    if (platform::ui::Text* t = label.get()) t->text = std::to_string(value);
}

// Ends of a level pause the game; every way out of the scene undoes that first.
void SetPaused(bool paused) {
    platform::Time::setTimeScale(paused ? 0.0f : 1.0f);
    platform::AudioListener::setPaused(paused);
}

} // namespace

const char* SingleplayerManager::ModeName(MissionMode mode) {
    switch (mode) {
    case MissionMode::Parking: return "Parking";
    case MissionMode::Checkpoint: return "Checkpoint";
    case MissionMode::Countdown: return "Countdown";
    }
    // Reached only when the value matches no enumerator.
    return "Unknown";
}

void SingleplayerManager::onCreate() { SetupGameplay(); }

// Must fill missionsData before the other setup methods run, since they dereference it unchecked.
// When the key is missing or parsing fails it returns early: the scene's objects keep the state
// they were authored with, and missionsData stays empty, which the level end methods and NextLevel
// test for.
void SingleplayerManager::SetupGameplay() {
    platform::KeyValueStore& store = platform::KeyValueStore::current();
    if (!store.hasKey(SAVE_KEY)) {
        warning("SingleplayerManager: Nu exista MISSIONS_DATA in Keystash.");
        return;
    }
    missionsData = MissionsManagement::Parse(store.getString(SAVE_KEY));
    if (!missionsData) {
        error("SingleplayerManager: Datele din JSON nu au putut fi citite.");
        return;
    }
    SetupPauseButtons();
    if (missionsData->isMission) SetupMission();
    else SetupOpenWorld();
}

void SingleplayerManager::SetupPauseButtons() {
    // The two buttons are exact opposites: respawn belongs to the open world, restart to a
    // mission.
    SetActive(respawnBtn, !missionsData->isMission);
    SetActive(restartBtn, missionsData->isMission);
}

void SingleplayerManager::SetupOpenWorld() {
    info("GAMEPLAY: OPEN WORLD");
    for (auto* manager : {&parkingManager, &checkpointManager, &countdownManager}) SetActive(*manager, false);
    for (auto* ui : {&parkingUI, &checkpointUI, &countdownUI}) SetActive(*ui, false);
    if (freeRoad.get()) freeRoad->setActive(true);
    else warning("SingleplayerManager: FREEROAD nu este setat.");
}

void SingleplayerManager::SetupMission() {
    info("GAMEPLAY: MISSION");
    // Everything is switched off before the chosen mode is switched on, so the result does not
    // depend on which objects were left active in the scene.
    SetActive(freeRoad, false);
    for (auto* manager : {&parkingManager, &checkpointManager, &countdownManager}) SetActive(*manager, false);
    for (auto* ui : {&parkingUI, &checkpointUI, &countdownUI}) SetActive(*ui, false);
    const int level = missionsData->selectedLevel;
    switch (missionsData->selectedMode) {
    case MissionMode::Parking: SetupMode(parkingManager.get(), parkingUI.get(), parkingLevels, level, "PARKING"); break;
    case MissionMode::Checkpoint:
        SetupMode(checkpointManager.get(), checkpointUI.get(), checkpointLevels, level, "CHECKPOINT");
        break;
    case MissionMode::Countdown:
        SetupMode(countdownManager.get(), countdownUI.get(), countdownLevels, level, "COUNTDOWN");
        break;
    }
}

// A missing manager or interface is only logged and the setup carries on, so the level object is
// still chosen. Levels are numbered from 1 while the list starts at 0.
void SingleplayerManager::SetupMode(platform::Object* manager, platform::Object* ui,
                                    const std::vector<platform::Ref<platform::Object>>& levels, int levelNumber,
                                    const std::string& modeName) {
    info("MODE: " + modeName);
    info("LEVEL: " + std::to_string(levelNumber));
    if (manager) manager->setActive(true);
    else warning("SingleplayerManager: Manager-ul pentru " + modeName + " nu este setat.");
    if (ui) ui->setActive(true);
    else warning("SingleplayerManager: UI-ul pentru " + modeName + " nu este setat.");
    for (const auto& level : levels) SetActive(level, false);
    const int count = static_cast<int>(levels.size());
    if (levelNumber < 1 || levelNumber > count) {
        error("SingleplayerManager: Level invalid pentru " + modeName + ": " + std::to_string(levelNumber));
        // An empty list has no level to fall back on, and indexing it below would read out of
        // bounds.
        if (count == 0) return;
        // A record from another build (more levels, or a hand edit) still plays
        // a level with its clock, its spot and its end panels: the nearest one.
        levelNumber = MissionsManagement::ClampLevel(levelNumber, count);
        // Written back so that the panels, the next button and SaveLevelResult all refer to the
        // level really being played. This changes only the copy in memory; the store gets it with
        // the next StoreRecord.
        missionsData->selectedLevel = levelNumber;
        info("SingleplayerManager: se joaca nivelul " + std::to_string(levelNumber));
    }
    const int index = levelNumber - 1;
    if (platform::Object* level = levels[static_cast<size_t>(index)].get()) level->setActive(true);
    else warning("SingleplayerManager: Level " + std::to_string(levelNumber) + " pentru " + modeName + " nu este setat.");
}

// Counts the level objects listed in this scene, not the levels in the record, so the next button
// and NextLevel offer only levels the scene has a slot for.
int SingleplayerManager::GetTotalLevels() const {
    if (!missionsData) return 0;
    switch (missionsData->selectedMode) {
    case MissionMode::Parking: return static_cast<int>(parkingLevels.size());
    case MissionMode::Checkpoint: return static_cast<int>(checkpointLevels.size());
    case MissionMode::Countdown: return static_cast<int>(countdownLevels.size());
    }
    return 0;
}

// ---- ends --------------------------------------------------------------------------

bool SingleplayerManager::ShowLevelFinish(int stars, int incomeValue, int bonusValue) {
    if (!missionsData) {
        warning(kNoRecord);
        return false;
    }
    // Added in 64 bits and then clamped: 2,000,000,000 + 500,000,000 gives 2,147,483,647 rather
    // than overflowing an int.
    const int reward = static_cast<int>(std::clamp<int64_t>(int64_t{incomeValue} + bonusValue, INT_MIN, INT_MAX));
    currentLevelBonus = bonusValue;
    currentLevelReward = reward;
    currentLevelIncome = incomeValue;
    // Each finish starts undoubled, so its reward can be doubled once even if an earlier one
    // already was.
    rewardDoubled = false;
    // The coins are earned even when the selection lies outside the record; the
    // record is then left exactly as it was. Both go to disk in one flush.
    WriteCoins(reward);
    if (SaveLevelResult(stars)) StoreRecord();
    platform::KeyValueStore::current().flush();

    if (platform::ui::Text* t = finishNrLevel.get()) t->text = std::to_string(missionsData->selectedLevel);
    // Each star needs one more than the star before: a result of 2 lights star01 and star02 and
    // leaves star03 off.
    SetActive(star01, stars > 0);
    SetActive(star02, stars > 1);
    SetActive(star03, stars > 2);
    ShowRewardLabels();
    // Hidden on the last level: with 5 levels it shows on level 4 but not on level 5.
    SetActive(nextButton, missionsData->selectedLevel < GetTotalLevels());
    // Tested only after the payment and the save, so a scene without this panel still pays the
    // player; the false result then tells the caller not to pause.
    if (!levelFinishPanel.get()) return false;
    levelFinishPanel->setActive(true);
    return true;
}

// Walks from map to mode to level and checks each index before using it, changing nothing unless
// all three are valid. Map and level numbers start at 1 and are shifted down, while the mode's
// enum value is used as the index directly.
bool SingleplayerManager::SaveLevelResult(int stars) {
    if (!missionsData) {
        warning(kNoRecord);
        return false;
    }
    MissionsData& data = *missionsData;
    const int mapIndex = data.selectedMap - 1;
    if (mapIndex < 0 || mapIndex >= static_cast<int>(data.maps.size())) {
        warning("SingleplayerManager: mapIndex invalid.");
        return false;
    }
    auto& modes = data.maps[static_cast<size_t>(mapIndex)].modes;
    const int modeIndex = static_cast<int>(data.selectedMode);
    if (modeIndex < 0 || modeIndex >= static_cast<int>(modes.size())) {
        warning("SingleplayerManager: modeIndex invalid.");
        return false;
    }
    auto& levels = modes[static_cast<size_t>(modeIndex)].levels;
    const int levelIndex = data.selectedLevel - 1;
    if (levelIndex < 0 || levelIndex >= static_cast<int>(levels.size())) {
        warning("SingleplayerManager: levelIndex invalid.");
        return false;
    }
    MissionsManagement::LevelData& level = levels[static_cast<size_t>(levelIndex)];
    level.completed = true;
    // A weaker replay never lowers the result: 3 stars followed by a run with 1 star stays at 3.
    level.stars = std::max(level.stars, stars);
    info("LEVEL SALVAT: Map " + std::to_string(data.selectedMap) + " | Mode " + ModeName(data.selectedMode) +
         " | Level " + std::to_string(data.selectedLevel) + " | Stars " + std::to_string(level.stars));
    return true;
}

// Needs missionsData to be present; both callers check that first. It does not flush, so the
// caller must.
void SingleplayerManager::StoreRecord() {
    platform::KeyValueStore::current().setString(SAVE_KEY, MissionsManagement::ToJson(*missionsData));
}

// Neither pays nor saves anything; a failed level leaves the coins and the record as they were.
bool SingleplayerManager::ShowLevelFailed() {
    if (!missionsData) {
        warning(kNoRecord);
        return false;
    }
    if (platform::ui::Text* t = failedNrLevel.get()) t->text = std::to_string(missionsData->selectedLevel);
    if (!levelFailedPanel.get()) return false;
    levelFailedPanel->setActive(true);
    return true;
}

void SingleplayerManager::DoubleLevelReward() {
    // The reward is 0 until the first finish, so this also refuses a call that comes before one.
    if (currentLevelReward <= 0) {
        warning("SingleplayerManager: Nu există o recompensă de dublat.");
        return;
    }
    if (rewardDoubled) {
        warning("SingleplayerManager: Recompensa a fost deja dublată.");
        return;
    }
    rewardDoubled = true;
    // Taken before the doubling below, because the first payment was already made at the finish.
    // With income 300 and bonus 50, the finish paid 350 and this pays 350 more, while the labels
    // change to 600, 100 and 700.
    const int paid = currentLevelReward;
    AddCoins(paid);
    auto twice = [](int v) { return static_cast<int>(std::clamp<int64_t>(int64_t{v} * 2, INT_MIN, INT_MAX)); };
    currentLevelReward = twice(currentLevelReward);
    currentLevelIncome = twice(currentLevelIncome);
    currentLevelBonus = twice(currentLevelBonus);
    ShowRewardLabels();
    info("Level reward doubled! +" + std::to_string(paid) + " coins.");
}

void SingleplayerManager::ShowRewardLabels() {
    SetLabel(income, currentLevelIncome);
    SetLabel(bonus, currentLevelBonus);
    SetLabel(total, currentLevelReward);
}

// ---- coins ----------------------------------------------------------------------------

void SingleplayerManager::WriteCoins(int amount) {
    // A missing balance counts as 0. The sum is formed in 64 bits and clamped, so a full balance
    // stays at the int limit instead of wrapping to a negative one. Flushing is left to the
    // caller, which lets ShowLevelFinish write coins and record together.
    platform::KeyValueStore& store = platform::KeyValueStore::current();
    const int64_t sum = int64_t{store.getInt(COINS_KEY, 0)} + amount;
    store.setInt(COINS_KEY, static_cast<int>(std::clamp<int64_t>(sum, INT_MIN, INT_MAX)));
}

void SingleplayerManager::AddCoins(int amount) {
    WriteCoins(amount);
    platform::KeyValueStore::current().flush();
}

// ---- buttons ---------------------------------------------------------------------------

void SingleplayerManager::PauseLevel() { SetPaused(true); }
void SingleplayerManager::ResumeLevel() { SetPaused(false); }

// Call this before starting a load routine, so that loading begins with normal time and sound. The
// flag is not cleared again here: once set, the home, restart and next buttons do nothing more.
void SingleplayerManager::LeaveScene() {
    m_leaving = true;
    if (LevelsADS* ads = levelsADS.get()) ads->DestroyAd();
    SetPaused(false);
}

void SingleplayerManager::GoToHome() {
    if (m_leaving) return;
    LeaveScene();
    startRoutine(LoadSceneMainMenu());
}

// Leaves the stored record alone, so the reloaded scene reads the same selection again in
// SetupGameplay.
void SingleplayerManager::RestartLevel() {
    if (m_leaving) return;
    LeaveScene();
    startRoutine(RestartScene());
}

void SingleplayerManager::NextLevel() {
    if (!missionsData) {
        warning(kNoRecord);
        return;
    }
    // Comes before the increment, so a quick second press cannot skip a level or start another
    // load.
    if (m_leaving) return;
    if (missionsData->selectedLevel >= GetTotalLevels()) {
        SetActive(nextButton, false);
        return;
    }
    // The new level has to be in the store before the reload, because the reloaded scene learns
    // its level only from there. Without StoreRecord the same level would be set up again.
    missionsData->selectedLevel += 1;
    StoreRecord();
    platform::KeyValueStore::current().flush();
    LeaveScene();
    startRoutine(RestartScene());
}

// Not a coroutine itself: it hands the loading widgets to LevelSceneLoads and returns the routine
// made there, which GoToHome then starts.
platform::Routine SingleplayerManager::LoadSceneMainMenu() {
    return LevelSceneLoads::LoadMainMenu({loadingScreen, messageContainer, messageText, loadingSlider});
}

platform::Routine SingleplayerManager::RestartScene() {
    return LevelSceneLoads::ReloadActiveScene({loadingScreen, messageContainer, messageText, loadingSlider});
}

// Matches button calls by exact name, so renaming a method here must not change the string that
// scene data uses. The argument is ignored, and an unknown name returns false.
bool SingleplayerManager::CallBound(const std::string& call, int) {
    if (call == "PauseLevel") PauseLevel();
    else if (call == "ResumeLevel") ResumeLevel();
    else if (call == "GoToHome") GoToHome();
    else if (call == "RestartLevel") RestartLevel();
    else if (call == "NextLevel") NextLevel();
    else if (call == "DoubleLevelReward") DoubleLevelReward();
    else return false;
    return true;
}

// Binds scene data to members by name. State that arises during play, such as missionsData, the
// current reward values and m_leaving, is not registered.
PLATFORM_REGISTER_COMPONENT(SingleplayerManager, VEKO_GenericComponent) {
    t.field("loadingScreen", &SingleplayerManager::loadingScreen);
    t.field("messageContainer", &SingleplayerManager::messageContainer);
    t.field("messageText", &SingleplayerManager::messageText);
    t.field("loadingSlider", &SingleplayerManager::loadingSlider);
    t.field("freeRoad", &SingleplayerManager::freeRoad);
    t.field("parkingManager", &SingleplayerManager::parkingManager);
    t.field("parkingUI", &SingleplayerManager::parkingUI);
    t.field("parkingLevels", &SingleplayerManager::parkingLevels);
    t.field("levelsADS", &SingleplayerManager::levelsADS);
    t.field("checkpointManager", &SingleplayerManager::checkpointManager);
    t.field("checkpointUI", &SingleplayerManager::checkpointUI);
    t.field("checkpointLevels", &SingleplayerManager::checkpointLevels);
    t.field("countdownManager", &SingleplayerManager::countdownManager);
    t.field("countdownUI", &SingleplayerManager::countdownUI);
    t.field("countdownLevels", &SingleplayerManager::countdownLevels);
    t.field("respawnBtn", &SingleplayerManager::respawnBtn);
    t.field("restartBtn", &SingleplayerManager::restartBtn);
    t.field("levelFailedPanel", &SingleplayerManager::levelFailedPanel);
    t.field("failedNrLevel", &SingleplayerManager::failedNrLevel);
    t.field("levelFinishPanel", &SingleplayerManager::levelFinishPanel);
    t.field("finishNrLevel", &SingleplayerManager::finishNrLevel);
    t.field("star01", &SingleplayerManager::star01);
    t.field("star02", &SingleplayerManager::star02);
    t.field("star03", &SingleplayerManager::star03);
    t.field("income", &SingleplayerManager::income);
    t.field("bonus", &SingleplayerManager::bonus);
    t.field("total", &SingleplayerManager::total);
    t.field("nextButton", &SingleplayerManager::nextButton);
}
