/*
 * Plays the menu's music and interface sounds and connects the volume slider to the global
 * listener volume. At start the slider is subscribed, a stored volume is restored and applied, and
 * only then does the music begin. Each later slider change goes through SetVolume, which applies,
 * stores and displays the value. Sound effects are started by name through CallBound or by direct
 * calls, and all end in the Play helper, which ignores an unassigned source.
 */
#include "AudioManager.h"

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Scalar.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

using platform::KeyValueStore;

namespace {
void Play(const platform::Ref<platform::AudioSource>& source) {
    if (platform::AudioSource* s = source.get()) s->play();
}
} // namespace

// For example, 0.5 becomes "50%" and 1 becomes "100%".
std::string AudioManager::VolumeText(float volume) { return std::to_string(platform::math::roundToInt(volume * 100.0f)) + "%"; }

void AudioManager::onStart() {
    if (platform::ui::Slider* slider = volumeSlider.get()) {
        // The component itself is the subscription key, which onDestroy uses to remove the
        // callback.
        slider->onValueChanged.subscribe(this, [this](float) { SetVolume(); });
        if (KeyValueStore::current().hasKey(VOLUME_KEY)) {
            // Set without notifying, then applied by the explicit SetVolume call, so the restored
            // value is handled once. All of this sits inside the slider check: without a slider a
            // stored volume is not applied.
            slider->setValueWithoutNotify(KeyValueStore::current().getFloat(VOLUME_KEY, 1.0f));
            SetVolume();
        }
    }
    // Comes last so that the music starts at the restored volume.
    Play(backgroundMenuMusic);
}

// The callback captures this component, so it must be removed before the component is gone, or a
// later slider change would call into a dead object.
void AudioManager::onDestroy() {
    if (platform::ui::Slider* slider = volumeSlider.get()) slider->onValueChanged.unsubscribe(this);
}

void AudioManager::SetVolume() {
    platform::ui::Slider* slider = volumeSlider.get();
    if (!slider) return;
    const float v = slider->value();
    platform::AudioListener::setVolume(v);
    KeyValueStore::current().setFloat(VOLUME_KEY, v);
    // Flushed on every change, so no separate save step is needed when the menu closes.
    KeyValueStore::current().flush();
    if (platform::ui::Text* label = masterVolumeText.get()) label->text = VolumeText(v);
}

void AudioManager::Click() { Play(click); }
void AudioManager::Back() { Play(back); }
void AudioManager::Select() { Play(select); }
void AudioManager::Unlock() { Play(unlock); }
void AudioManager::Reward() { Play(reward); }
void AudioManager::BuyCar() { Play(buyCar); }
void AudioManager::UpgradeCar() { Play(upgradeCar); }
void AudioManager::Error() { Play(error); }

// Buttons reach the sounds by these names, so a new effect needs a table entry as well as a
// method. The integer argument is unused.
bool AudioManager::CallBound(const std::string& call, int) {
    using Op = void (AudioManager::*)();
    static const std::pair<const char*, Op> kOps[] = {
        {"Click", &AudioManager::Click},   {"Back", &AudioManager::Back},     {"Select", &AudioManager::Select},
        {"Unlock", &AudioManager::Unlock}, {"Reward", &AudioManager::Reward}, {"BuyCar", &AudioManager::BuyCar},
        {"UpgradeCar", &AudioManager::UpgradeCar}, {"Error", &AudioManager::Error},
    };
    return CallFromTable(*this, kOps, call);
}

PLATFORM_REGISTER_COMPONENT(AudioManager, platform::Component) {
    t.field("backgroundMenuMusic", &AudioManager::backgroundMenuMusic);
    t.field("click", &AudioManager::click);
    t.field("back", &AudioManager::back);
    t.field("select", &AudioManager::select);
    t.field("unlock", &AudioManager::unlock);
    t.field("reward", &AudioManager::reward);
    t.field("buyCar", &AudioManager::buyCar);
    t.field("upgradeCar", &AudioManager::upgradeCar);
    t.field("error", &AudioManager::error);
    t.field("volumeSlider", &AudioManager::volumeSlider);
    t.field("masterVolumeText", &AudioManager::masterVolumeText);
}
