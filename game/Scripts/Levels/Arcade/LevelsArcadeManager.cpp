/*
 * Shows the level chosen in the store and handles the arcade buttons. onCreate switches on one
 * entry of levels; button presses arrive by name through CallBound and pause, resume or leave. The
 * leaving actions share one order: set m_leaving, release the advertisement, lift the pause, start
 * the scene load. NextLevel passes its choice on through the store, where onCreate reads it after
 * the reload.
 */
#include "LevelsArcadeManager.h"

#include "LevelsArcade.h"
#include "Google/ArcadeADS.h"
#include "Levels/LevelPause.h"
#include "MessageContainer.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

using platform::KeyValueStore;
using platform::Object;

void LevelsArcadeManager::onCreate() {
    if (Object* panel = arcadeLevelPanel.get()) panel->setActive(true);
    platform::Log::info("afiseaza nivel");
    const int n = LevelsArcade::StoredLevel();
    const int count = static_cast<int>(levels.size());
    for (const platform::Ref<Object>& level : levels)
        if (Object* o = level.get()) o->setActive(false);
    // Level numbers count from 1 and the list from 0, so stored level 3 turns on levels[2]. A
    // number outside the list leaves every level off.
    if (n >= 1 && n <= count)
        if (Object* o = levels[n - 1].get()) o->setActive(true);
    // The last level has no successor: with 10 levels the button shows on level 9 and is hidden on
    // 10.
    if (Object* next = nextLevelButton.get()) next->setActive(n < count);
}

void LevelsArcadeManager::PauseLevel() { LevelPause::Pause(); }

void LevelsArcadeManager::ResumeLevel() { LevelPause::Resume(); }

// Leaving the scene releases its advertisement first.
static void ReleaseArcadeAd() {
    if (auto* ads = platform::Runtime::current().findFirstOfType<ArcadeADS>(true)) ads->DestroyAd();
}

void LevelsArcadeManager::GoToHome() {
    // Home, Restart and Next share this flag, so the first press wins and a second one cannot
    // start another load.
    if (m_leaving) return;
    m_leaving = true;
    ReleaseArcadeAd();
    LevelPause::Resume();
    startRoutine(LevelSceneLoads::LoadMainMenu(LoadingScreen()));
}

void LevelsArcadeManager::RestartLevel() {
    if (m_leaving) return;
    m_leaving = true;
    ReleaseArcadeAd();
    LevelPause::Resume();
    startRoutine(LevelSceneLoads::ReloadActiveScene(LoadingScreen()));
}

void LevelsArcadeManager::NextLevel() {
    if (m_leaving) return;
    const int n = LevelsArcade::StoredLevel();
    // Tested before m_leaving is set, so a refused press on the last level leaves Home and Restart
    // working.
    if (n >= static_cast<int>(levels.size())) return;
    // Stored before the load starts, because the reloaded scene picks its level from this key.
    KeyValueStore::current().setInt(LevelsArcade::LEVEL_KEY, n + 1);
    KeyValueStore::current().flush();
    m_leaving = true;
    ReleaseArcadeAd();
    LevelPause::Resume();
    startRoutine(LevelSceneLoads::ReloadActiveScene(LoadingScreen()));
}

LevelSceneLoads::Screen LevelsArcadeManager::LoadingScreen() const {
    return LevelSceneLoads::Screen{loadingScreen, messageContainer, messageText, loadingSlider};
}

bool LevelsArcadeManager::CallBound(const std::string& call, int) {
    if (call == "GoToHome") GoToHome();
    else if (call == "RestartLevel") RestartLevel();
    else if (call == "NextLevel") NextLevel();
    else if (call == "PauseLevel") PauseLevel();
    else if (call == "ResumeLevel") ResumeLevel();
    else return false;
    return true;
}

PLATFORM_REGISTER_COMPONENT(LevelsArcadeManager, platform::Component) {
    t.field("loadingScreen", &LevelsArcadeManager::loadingScreen);
    t.field("messageContainer", &LevelsArcadeManager::messageContainer);
    t.field("messageText", &LevelsArcadeManager::messageText);
    t.field("loadingSlider", &LevelsArcadeManager::loadingSlider);
    t.field("arcadeLevelPanel", &LevelsArcadeManager::arcadeLevelPanel);
    t.field("levels", &LevelsArcadeManager::levels);
    t.field("nextLevelButton", &LevelsArcadeManager::nextLevelButton);
}
