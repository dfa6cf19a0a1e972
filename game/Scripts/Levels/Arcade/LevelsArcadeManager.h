#pragma once
// The arcade scene's level switch and panel buttons. At creation it turns on
// the level object stored under "LevelsArcade" (1-based; none when out of
// range) and shows the next-level button except on the last level. Home,
// restart and next restore time scale 1 with audio running, then load behind
// the loading screen with a random tip.

#include "IButtonCallTarget.h"
#include "Levels/LevelSceneLoads.h"

#include "platform/core/Component.h"
#include "platform/base/Ref.h"

#include <string>
#include <vector>

namespace platform::ui {
class Slider;
class Text;
} // namespace platform::ui

class MessageContainer;

class LevelsArcadeManager : public platform::Component, public IButtonCallTarget {
    PLATFORM_COMPONENT(LevelsArcadeManager)
public:
    void GoToHome();
    void RestartLevel();
    void NextLevel();
    void PauseLevel();
    void ResumeLevel();
    bool CallBound(const std::string& call, int argument) override;

    // ---- scene data ------------------------------------------------------------
    platform::Ref<platform::Object> loadingScreen;
    MessageContainer* messageContainer = nullptr;
    platform::Ref<platform::ui::Text> messageText;
    platform::Ref<platform::ui::Slider> loadingSlider;
    platform::Ref<platform::Object> arcadeLevelPanel;
    std::vector<platform::Ref<platform::Object>> levels; // level n at n - 1
    platform::Ref<platform::Object> nextLevelButton;

protected:
    void onCreate() override;

private:
    LevelSceneLoads::Screen LoadingScreen() const;

    bool m_leaving = false; // a load is under way
};
