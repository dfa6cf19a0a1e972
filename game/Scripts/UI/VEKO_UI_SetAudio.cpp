/*
 * Keeps a dropdown and the audio listener's pause state in step. onEnable copies the state into
 * the dropdown without raising its change handler, and a player's pick travels the other way
 * through SetAudio.
 */
#include "UI/VEKO_UI_SetAudio.h"

#include "platform/audio/AudioListener.h"
#include "UI/VEKO_UIShow.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

void VEKO_UI_SetAudio::onCreate() {
    if (dropdown.missing()) dropdown = object().getComponent<platform::ui::Dropdown>();
    // The handler keeps this raw pointer, so a dropdown assigned later is not the one it reads.
    platform::ui::Dropdown* own = dropdown.get();
    veko_ui::ListenTo(own, this, [this, own](int) { SetAudio(*own); });
}

void VEKO_UI_SetAudio::onDestroy() { veko_ui::StopListening(dropdown.get(), this); }

void VEKO_UI_SetAudio::onEnable() {
    if (dropdown) dropdown->setValueWithoutNotify(platform::AudioListener::paused() ? 1 : 0);
}

void VEKO_UI_SetAudio::SetAudio(platform::ui::Dropdown& changed) {
    platform::AudioListener::setPaused(changed.value() == 1);
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_SetAudio, VEKO_UIComponent) {
    t.field("dropdown", &VEKO_UI_SetAudio::dropdown);
}
