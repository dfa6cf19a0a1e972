/*
 * Two coroutines that leave a level: each waits a frame, puts up the loading screen, starts an
 * asynchronous scene load and polls it once a frame. Show saves the odometer before the load
 * begins, while the level's HUD can still be found. Screen is taken by value, so a suspended
 * routine keeps its own copy of the references.
 */
#include "LevelSceneLoads.h"

#include "LoadingMenu.h"
#include "MessageContainer.h"
#include "UI/VEKO_UIManager.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/scene/Scenes.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <memory>
#include <string>

namespace {
constexpr const char* kMenuScene = "MainMenu";
} // namespace

void LevelSceneLoads::Show(const Screen& screen) {
    // Every way out of a level keeps the distance driven in it.
    if (VEKO_UIManager* hud = platform::Runtime::current().findFirstOfType<VEKO_UIManager>()) hud->SaveOdometerToLoadout();
    if (platform::Object* o = screen.loadingScreen.get()) o->setActive(true);
    platform::ui::Text* label = screen.messageText.get();
    // The loading screen is already on here; a missing container or label costs only the tip.
    if (!screen.messageContainer || !label) return;
    // With an empty tip list the text stays as it was.
    if (std::string tip = MessageContainer::RandomText(screen.messageContainer); !tip.empty()) label->text = tip;
}

void LevelSceneLoads::Hide(const Screen& screen) {
    if (platform::Object* o = screen.loadingScreen.get()) o->setActive(false);
}

platform::Routine LevelSceneLoads::LoadMainMenu(Screen screen) {
    co_await platform::NextFrame{};
    Show(screen);
    std::shared_ptr<platform::AsyncSceneLoad> load = platform::Scenes::loadAsync(kMenuScene);
    if (!load) co_return;
    // Keeps the new scene from taking over before the slider has filled and the delay has passed.
    load->allowSceneActivation = false;
    // A load that fails ends without reaching the held progress.
    while (!load->isDone() && load->progress() < LoadingMenu::kHeldProgress) {
        if (platform::ui::Slider* s = screen.loadingSlider.get()) s->setValue(LoadingMenu::SliderValue(load->progress()));
        co_await platform::NextFrame{};
    }
    // The loop can end without having drawn its last progress, so the slider is filled here.
    if (platform::ui::Slider* s = screen.loadingSlider.get()) s->setValue(1.0f);
    // Counts scaled time, so the time scale must be above 0 by now or the wait never ends.
    co_await platform::WaitSeconds{LoadingMenu::kActivationDelay};
    load->allowSceneActivation = true;
    while (!load->isDone()) co_await platform::NextFrame{};
    Hide(screen);
}

platform::Routine LevelSceneLoads::ReloadActiveScene(Screen screen) {
    co_await platform::NextFrame{};
    Show(screen);
    std::shared_ptr<platform::AsyncSceneLoad> load = platform::Scenes::loadAsync(platform::Scenes::activeName());
    if (!load) co_return;
    while (!load->isDone()) co_await platform::NextFrame{};
    Hide(screen);
}
