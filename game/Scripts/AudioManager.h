#pragma once
// The menu's sound: its music, eight interface sound effects bound to
// buttons, and the master volume slider, whose value is stored
// ("GameVolume", 0..1) and applied to the global listener volume. Without
// a stored volume the listener is left alone until the slider moves.

#include "IButtonCallTarget.h"

#include "platform/core/Component.h"
#include "platform/core/Ref.h"

#include <string>

namespace platform {
class AudioSource;
}
namespace platform::ui {
class Slider;
class Text;
} // namespace platform::ui

class AudioManager : public platform::Component, public IButtonCallTarget {
    PLATFORM_COMPONENT(AudioManager)
public:
    static constexpr const char* VOLUME_KEY = "GameVolume";

    void SetVolume(); // from the slider's value
    void Click();
    void Back();
    void Select();
    void Unlock();
    void Reward();
    void BuyCar();
    void UpgradeCar();
    void Error();
    // The label of a volume: v x 100 rounded half to even, then "%".
    static std::string VolumeText(float volume);

    bool CallBound(const std::string& call, int argument) override;

    // ---- scene data --------------------------------------------------------------
    platform::Ref<platform::AudioSource> backgroundMenuMusic, click, back, select, unlock, reward, buyCar, upgradeCar,
        error;
    platform::Ref<platform::ui::Slider> volumeSlider;
    platform::Ref<platform::ui::Text> masterVolumeText; // optional

protected:
    void onStart() override;
    void onDestroy() override;
};
