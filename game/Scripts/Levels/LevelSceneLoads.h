#pragma once
// The level scenes' ways out behind their loading screen, one frame after the
// button: home loads "MainMenu" holding activation at 0.9 (slider = progress
// / 0.9), waits 0.5 s of scaled time and activates; a reload loads the active
// scene again by name without holding. A tip is shown when the list has one.
// Start them on the component that owns the loading screen.

#include "platform/base/Ref.h"
#include "platform/time/Routine.h"

namespace platform {
class Object;
}
namespace platform::ui {
class Slider;
class Text;
} // namespace platform::ui

class MessageContainer;

class LevelSceneLoads {
public:
    struct Screen {
        platform::Ref<platform::Object> loadingScreen;
        MessageContainer* messageContainer = nullptr;
        platform::Ref<platform::ui::Text> messageText;
        platform::Ref<platform::ui::Slider> loadingSlider;
    };

    static platform::Routine LoadMainMenu(Screen screen);
    static platform::Routine ReloadActiveScene(Screen screen);

private:
    static void Show(const Screen& screen);
    static void Hide(const Screen& screen);
};
