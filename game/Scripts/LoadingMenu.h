#pragma once
// The boot scene's loader: loads "MainMenu" in the background behind a
// slider (load progress / 0.9), and once the load holds at 0.9 waits 0.5 s
// of game time before letting the menu replace the boot scene.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"
#include "platform/time/Routine.h"

namespace platform::ui {
class Slider;
}

class LoadingMenu : public platform::Component {
    PLATFORM_COMPONENT(LoadingMenu)
public:
    static constexpr float kHeldProgress = 0.9f;   // a held load reports this
    static constexpr float kActivationDelay = 0.5f; // s of game time at 0.9 before activating

    platform::Ref<platform::ui::Slider> loadingSlider;

    // The slider for a load progress: progress / 0.9 within 0..1.
    static float SliderValue(float progress);

protected:
    void onStart() override;

private:
    platform::Routine LoadMainSceneAsync();
};
