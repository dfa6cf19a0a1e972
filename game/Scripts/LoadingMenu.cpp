/*
 * Runs one routine from the start that polls a background load each frame, passes its progress to
 * the slider and delays activation.
 */
#include "LoadingMenu.h"

#include "platform/core/TypeRegistry.h"
#include "platform/math/Math.h"
#include "platform/scene/Scenes.h"
#include "platform/ui/Slider.h"

#include <algorithm>

// Progress 0.45 gives 0.5 and 0.9 gives 1; the clamp keeps higher values at 1.
float LoadingMenu::SliderValue(float progress) { return std::clamp(progress / kHeldProgress, 0.0f, 1.0f); }

void LoadingMenu::onStart() { startRoutine(LoadMainSceneAsync()); }

platform::Routine LoadingMenu::LoadMainSceneAsync() {
    std::shared_ptr<platform::AsyncSceneLoad> load = platform::Scenes::loadAsync("MainMenu");
    if (!load) co_return;
    // Cleared before the polling loop, or the loaded scene could replace this one without the
    // delay.
    load->allowSceneActivation = false;
    while (!load->isDone()) {
        if (platform::ui::Slider* slider = loadingSlider.get()) slider->setValue(SliderValue(load->progress()));
        if (load->progress() >= kHeldProgress) {
            co_await platform::WaitSeconds(kActivationDelay);
            load->allowSceneActivation = true;
        }
        co_await platform::NextFrame{};
    }
}

PLATFORM_REGISTER_COMPONENT(LoadingMenu, platform::Component) {
    t.field("loadingSlider", &LoadingMenu::loadingSlider);
}
