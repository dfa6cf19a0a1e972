/*
 * Runs a menu as a set of panels switched on and off in pairs, each forward step having a step
 * back that restores its parent panel. Creation reads the coin balance from the key-value store
 * and looks up the online panel by name, so that panel can only be opened after that lookup has
 * run. Balance changes go through the store first and then UpdateUI, which re-reads it and starts
 * a routine counting the label up. Scene loads run as a second routine that holds activation back
 * until the loading bar has filled. Buttons reach these operations by name through CallBound.
 */
#include "SceneManagement.h"

#include "Demo/VEKO_CarSelectionExample.h"
#include "Google/MenuADS.h"
#include "game/Addons/Online/VEKO_PhotonManager.h"
#include "LoadingMenu.h"
#include "MessageContainer.h"

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/scene/Scenes.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

using platform::KeyValueStore;
using platform::Object;
using platform::Ref;

namespace {
// An empty reference is skipped, so a menu that lacks one of the panels still runs the rest of a
// switch.
void Show(const Ref<Object>& panel, bool on) {
    if (Object* object = panel.get()) object->setActive(on);
}

// Walks depth first, parent before children, and overwrites the match each time, so the last one
// in that order wins: a child named like its parent replaces it, and a later sibling replaces
// both.
void LastNamed(Object& object, const std::string& name, Object*& found) {
    if (object.name() == name) found = &object;
    for (size_t i = 0; i < object.childCount(); ++i) LastNamed(*object.child(i), name, found);
}

// Carries one result across the roots in order, so a match under a later root replaces one under
// an earlier root. Null when no object has the name.
Object* LastNamedIn(platform::Scene& scene, const std::string& name) {
    Object* found = nullptr;
    for (size_t i = 0; i < scene.rootCount(); ++i) LastNamed(*scene.rootAt(i), name, found);
    return found;
}
} // namespace

// ---- creation and coins ---------------------------------------------------------

void SceneManagement::onCreate() {
    // A missing key counts as 0 coins. The balance is written to the label at once here; the
    // count-up is kept for later changes.
    allCoins = KeyValueStore::current().getInt("AllCoins", 0);
    ShowCoins(allCoins);
    FindMultiplayerPanel();
    const std::string persistent = platform::Runtime::current().persistentScene().name();
    // With no panel found, this error and the next are both logged; with a panel that lacks the
    // manager, only the next one is. Neither stops the menu.
    if (!multiplayerPanelPhoton.get())
        platform::Log::error("multiplayerPanel nu există nici în " + persistent + " și nici în scenă!");
    // The null test has to come first, since it keeps getComponent from being called through an
    // empty reference.
    if (!multiplayerPanelPhoton.get() || !multiplayerPanelPhoton->getComponent<VEKO_PhotonManager>())
        platform::Log::error("VEKO_PhotonManager nu există nici în " + persistent + " și nici în scenă!");
}

void SceneManagement::ShowCoins(int value) {
    if (platform::ui::Text* label = allCoinsText.get()) label->text = std::to_string(value);
}

int SceneManagement::CountValue(int start, int target, float t) {
    const float value = static_cast<float>(start) + static_cast<float>(target - start) * t;
    return static_cast<int>(std::nearbyint(value)); // the default rounding mode: ties to even
}

// Reads the balance back from the store, so a caller has to write the new amount before calling
// this.
void SceneManagement::UpdateUI() {
    allCoins = KeyValueStore::current().getInt("AllCoins", 0);
    startRoutine(CountCoins());
}

// Starts from the number the label shows, not from a remembered balance. Going from 1000 to 2000
// with frames of 0.1 s, the first pass has t = 0.2 and shows 1200.
platform::Routine SceneManagement::CountCoins() {
    int start = 0;
    if (platform::ui::Text* label = allCoinsText.get()) {
        const std::string& shown = label->text;
        // Text that doesn't begin with a number leaves start at 0, so the count then runs up from
        // zero.
        std::from_chars(shown.data(), shown.data() + shown.size(), start);
    }
    float elapsed = 0.0f;
    while (true) {
        // Tested before time is added, so the pass that reaches t = 1 is still followed by one
        // more. That last pass writes the balance itself, free of the float rounding in
        // CountValue.
        if (elapsed >= kCountDuration) {
            ShowCoins(allCoins);
            co_return;
        }
        elapsed += platform::Time::deltaTime();
        // A long frame can carry elapsed past the duration; without the clamp the label would
        // overshoot the target.
        const float t = std::clamp(elapsed / kCountDuration, 0.0f, 1.0f);
        ShowCoins(CountValue(start, allCoins, t));
        co_await platform::NextFrame{};
    }
}

#ifdef GAME_DEVELOPER_TOOLS
void SceneManagement::AdaugaBani() { AdaugaBaniCustom(200000); }

// Adds to the stored balance instead of the allCoins mirror, then lets UpdateUI refresh the mirror
// and the label. A negative amount takes coins away.
void SceneManagement::AdaugaBaniCustom(int bani) {
    KeyValueStore& store = KeyValueStore::current();
    store.setInt("AllCoins", store.getInt("AllCoins", 0) + bani);
    UpdateUI();
}

void SceneManagement::ZeroCoins() {
    KeyValueStore::current().setInt("AllCoins", 0);
    UpdateUI();
}

// Clears the whole store, so play mode, arcade level and the settings kept there go along with the
// coins.
void SceneManagement::DeleteAllKeystash() {
    KeyValueStore::current().deleteAll();
    platform::Scenes::load("MainMenu");
}
#endif

// ---- panels -----------------------------------------------------------------------

void SceneManagement::hideHome() { Show(homePanel, false); }

void SceneManagement::GoToPlay() {
    Show(homePanel, false);
    Show(playPanel, true);
}

void SceneManagement::GoToPlayBack() {
    Show(playPanel, false);
    Show(homePanel, true);
}

// Swaps the small panels only; the play panel is not touched.
void SceneManagement::GoToMissions() {
    Show(playMiniPanel, false);
    Show(missionsMiniPanel, true);
}

void SceneManagement::GoToMissionsBack() {
    Show(playMiniPanel, true);
    Show(missionsMiniPanel, false);
}

void SceneManagement::GoToArcade() {
    Show(playMiniPanel, false);
    Show(arcadeMiniPanel, true);
}

void SceneManagement::GoToArcadeBack() {
    Show(playMiniPanel, true);
    Show(arcadeMiniPanel, false);
}

// The garage controller, when the menu has one, shows its turntable and
// lists every car on opening, and puts the selected car back and the
// turntable away on leaving.
void SceneManagement::GoToGarage() {
    Show(homePanel, false);
    Show(garagePanel, true);
    if (auto* garage = getComponent<VEKO_CarSelectionExample>()) {
        garage->ShowShowcase(true);
        garage->ShowAllCars();
    }
}

void SceneManagement::GoToGarageBack() {
    Show(garagePanel, false);
    Show(homePanel, true);
    if (auto* garage = getComponent<VEKO_CarSelectionExample>()) {
        garage->SpawnVehicle();
        garage->ShowShowcase(false);
    }
}

void SceneManagement::GoToSettings() {
    Show(homePanel, false);
    Show(settingsPanel, true);
}

void SceneManagement::GoToSettingsBack() {
    Show(settingsPanel, false);
    Show(homePanel, true);
}

void SceneManagement::GoToAccount() {
    Show(homePanel, false);
    Show(accountPanel, true);
}

void SceneManagement::GoToAccountBack() {
    Show(accountPanel, false);
    Show(homePanel, true);
}

// The room list of the lobby manager comes with online play.
void SceneManagement::GoToMultiplayer() {
    // The online part is two separate objects, the menu's own panel and the one found by name at
    // creation, so both are switched together here and on the way back.
    Show(playPanel, false);
    Show(multiplayerPanel, true);
    Show(multiplayerPanelPhoton, true);
}

void SceneManagement::GoToMultiplayerBack() {
    Show(multiplayerPanel, false);
    Show(multiplayerPanelPhoton, false);
    Show(playPanel, true);
}

void SceneManagement::ExitRoomsViewMultiplayer() {}

// Runs every step back in turn, so the result is the home panel and the play mini panel shown and
// the others hidden. Order matters: leaving multiplayer shows the play panel again, and only the
// later GoToPlayBack hides it. With a garage controller present, this also spawns the selected car
// and puts the showcase away.
void SceneManagement::hideAll() {
    GoToMultiplayerBack();
    GoToMissionsBack();
    GoToArcadeBack();
    GoToPlayBack();
    GoToGarageBack();
    GoToSettingsBack();
    GoToAccountBack();
}

void SceneManagement::GoToHome() {
    hideAll();
    Show(homePanel, true);
}

// ---- choices and loads --------------------------------------------------------------

void SceneManagement::GoToSinglePlayerMode() {
    // Records the mode only; loading a scene is a separate call.
    KeyValueStore::current().setInt("IsMultiplayer", 0);
    KeyValueStore::current().flush();
}

void SceneManagement::GoToMultiPlayerMode() {
    KeyValueStore::current().setInt("IsMultiplayer", 1);
    KeyValueStore::current().flush();
}

void SceneManagement::SelectArcadeLevel(int level) {
    KeyValueStore::current().setInt("LevelsArcade", level);
    KeyValueStore::current().flush();
}

void SceneManagement::GoToVillage() {
    // Released before the routine starts, so the advertisement is gone by the time the loading
    // screen appears.
    if (MenuADS* ads = menuAds.get()) ads->DestroyAd();
    startRoutine(LoadSceneByIndex(kVillageBuildIndex));
}

void SceneManagement::GoToLevelsArcade() {
    if (MenuADS* ads = menuAds.get()) ads->DestroyAd();
    startRoutine(LoadSceneByIndex(kArcadeBuildIndex));
}

// Loads directly by scene name, without the loading screen, tip or held activation of the indexed
// loads, and leaves the stored play mode as it is.
void SceneManagement::GoToMultiplayerOffline() { platform::Scenes::load("Village_Multiplayer"); }

// Shows the loading screen with a tip, follows the load until it is ready to activate, then lets
// the scene in and keeps the screen up a little longer.
platform::Routine SceneManagement::LoadSceneByIndex(int buildIndex) {
    co_await platform::NextFrame{};
    Show(loadingScreen, true);
    if (platform::ui::Text* tip = messageText.get()) tip->text = MessageContainer::RandomText(messageContainer);
    std::shared_ptr<platform::AsyncSceneLoad> load = platform::Scenes::loadAsync(buildIndex);
    if (!load) co_return;
    // Holds the finished scene back, so the bar can fill and the delay below can pass before the
    // switch.
    load->allowSceneActivation = false;
    // A load that fails ends without reaching 0.9.
    while (!load->isDone() && load->progress() < LoadingMenu::kHeldProgress) {
        if (platform::ui::Slider* slider = loadingSlider.get()) slider->setValue(LoadingMenu::SliderValue(load->progress()));
        co_await platform::NextFrame{};
    }
    // The loop stops before drawing the final progress, so the bar is filled by hand.
    if (platform::ui::Slider* slider = loadingSlider.get()) slider->setValue(1.0f);
    co_await platform::WaitSeconds(LoadingMenu::kActivationDelay);
    load->allowSceneActivation = true;
    // The screen stays up over the new scene's first 30 frames, about half a second at 60 frames
    // per second, and is hidden only then.
    for (int i = 0; i < kFramesAfterActivation; ++i) co_await platform::NextFrame{};
    Show(loadingScreen, false);
}

// ---- lookups ----------------------------------------------------------------------

Object* SceneManagement::FindObjectAnywhere(const std::string& objectName) {
    platform::Runtime& runtime = platform::Runtime::current();
    // An object kept across loads wins over any in the other scenes, even if those hold one of the
    // same name.
    if (Object* kept = LastNamedIn(runtime.persistentScene(), objectName)) return kept;
    Object* found = nullptr;
    // The persistent scene was searched above and is skipped if listed. A scene without a match
    // leaves the earlier result standing, so the last scene with a match decides.
    for (platform::Scene* scene : runtime.loadedScenes())
        if (scene != &runtime.persistentScene())
            if (Object* match = LastNamedIn(*scene, objectName)) found = match;
    return found;
}

void SceneManagement::FindMultiplayerPanel() { multiplayerPanelPhoton = FindObjectAnywhere("VEKO_PhotonScripts"); }

// Runs the operation whose name equals call exactly, case included. The argument reaches only the
// operations that take a number; the others ignore it.
bool SceneManagement::CallBound(const std::string& call, int argument) {
    // Built once, on the first call. It holds only methods without parameters, which is why the
    // ones taking a number are matched separately below. A new button operation needs an entry
    // here to be reachable by name.
    static const std::vector<std::pair<std::string, void (SceneManagement::*)()>> kCalls = {
        {"hideHome", &SceneManagement::hideHome},
        {"GoToPlay", &SceneManagement::GoToPlay},
        {"GoToPlayBack", &SceneManagement::GoToPlayBack},
        {"GoToMissions", &SceneManagement::GoToMissions},
        {"GoToMissionsBack", &SceneManagement::GoToMissionsBack},
        {"GoToArcade", &SceneManagement::GoToArcade},
        {"GoToArcadeBack", &SceneManagement::GoToArcadeBack},
        {"GoToGarage", &SceneManagement::GoToGarage},
        {"GoToGarageBack", &SceneManagement::GoToGarageBack},
        {"GoToSettings", &SceneManagement::GoToSettings},
        {"GoToSettingsBack", &SceneManagement::GoToSettingsBack},
        {"GoToAccount", &SceneManagement::GoToAccount},
        {"GoToAccountBack", &SceneManagement::GoToAccountBack},
        {"GoToMultiplayer", &SceneManagement::GoToMultiplayer},
        {"GoToMultiplayerBack", &SceneManagement::GoToMultiplayerBack},
        {"ExitRoomsViewMultiplayer", &SceneManagement::ExitRoomsViewMultiplayer},
        {"hideAll", &SceneManagement::hideAll},
        {"GoToHome", &SceneManagement::GoToHome},
        {"GoToSinglePlayerMode", &SceneManagement::GoToSinglePlayerMode},
        {"GoToMultiPlayerMode", &SceneManagement::GoToMultiPlayerMode},
        {"GoToVillage", &SceneManagement::GoToVillage},
        {"GoToLevelsArcade", &SceneManagement::GoToLevelsArcade},
        {"GoToMultiplayerOffline", &SceneManagement::GoToMultiplayerOffline},
        {"UpdateUI", &SceneManagement::UpdateUI},
#ifdef GAME_DEVELOPER_TOOLS
        {"AdaugaBani", &SceneManagement::AdaugaBani},
        {"ZeroCoins", &SceneManagement::ZeroCoins},
        {"DeleteAllKeystash", &SceneManagement::DeleteAllKeystash},
#endif
    };
    if (call == "SelectArcadeLevel") {
        SelectArcadeLevel(argument);
        return true;
    }
#ifdef GAME_DEVELOPER_TOOLS
    if (call == "AdaugaBaniCustom") {
        AdaugaBaniCustom(argument);
        return true;
    }
#endif
    for (const auto& [name, operation] : kCalls)
        if (name == call) {
            (this->*operation)();
            return true;
        }
    // Tells the caller that the name is unknown here; nothing has been run.
    return false;
}

// The online panel is left out of the registered fields because FindMultiplayerPanel fills it in
// at creation.
PLATFORM_REGISTER_COMPONENT(SceneManagement, platform::Component) {
    t.field("allCoinsText", &SceneManagement::allCoinsText);
    t.field("menuAds", &SceneManagement::menuAds);
    t.field("homePanel", &SceneManagement::homePanel);
    t.field("multiplayerPanel", &SceneManagement::multiplayerPanel);
    t.field("garagePanel", &SceneManagement::garagePanel);
    t.field("settingsPanel", &SceneManagement::settingsPanel);
    t.field("accountPanel", &SceneManagement::accountPanel);
    t.field("playPanel", &SceneManagement::playPanel);
    t.field("playMiniPanel", &SceneManagement::playMiniPanel);
    t.field("missionsMiniPanel", &SceneManagement::missionsMiniPanel);
    t.field("arcadeMiniPanel", &SceneManagement::arcadeMiniPanel);
    t.field("loadingScreen", &SceneManagement::loadingScreen);
    t.field("messageContainer", &SceneManagement::messageContainer);
    t.field("messageText", &SceneManagement::messageText);
    t.field("loadingSlider", &SceneManagement::loadingSlider);
}
