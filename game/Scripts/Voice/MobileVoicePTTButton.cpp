/*
 * Turns a press of the button or key into recorder flags and a lower listener volume, and a
 * release into the reverse. Both inputs meet in Press and Release, which work on the recorder and
 * car audio that FindMyVehicleAndAudio caches. MuteVEKOAudio also keeps the talking flag that
 * GlobalVoiceDucking reads to hold the volume down.
 */
#include "MobileVoicePTTButton.h"

#include "GlobalVoiceDucking.h"
#include "Vehicle/VEKO_Audio.h"
#include "Voice/VoiceRecorder.h"

#include "platform/audio/AudioListener.h"
#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/InputSystem.h"
#include "platform/net/NetworkedView.h"

namespace {
platform::NetworkedView* ViewOf(const platform::Component& c) {
    platform::NetworkedObject* networked = c.getComponent<platform::NetworkedObject>();
    return networked ? networked->view() : nullptr;
}
} // namespace

// Takes the first recorder whose network view belongs to the local player. When there is none,
// both references stay as they were and the next press searches again.
void MobileVoicePTTButton::FindMyVehicleAndAudio() {
    for (VoiceRecorder* recorder : platform::Runtime::current().findAllOfType<VoiceRecorder>()) {
        platform::NetworkedView* view = ViewOf(*recorder);
        if (!view || !view->isMine()) continue;
        localVehicleRecorder = recorder;
        localVEKOAudio = recorder->getComponentInChildren<VEKO_Audio>(); // a car keeps its audio on a child
        platform::Log::info("<color=green>[RADIO]</color> Successfully connected to VEKO Audio și Recorder!");
        return;
    }
}

void MobileVoicePTTButton::onPointerDown(platform::ui::PointerEventData&) { Press(); }
void MobileVoicePTTButton::onPointerUp(platform::ui::PointerEventData&) { Release(); }

void MobileVoicePTTButton::Press() {
    if (!localVehicleRecorder.get() || !localVEKOAudio.get()) FindMyVehicleAndAudio();
    VoiceRecorder* recorder = localVehicleRecorder.get();
    if (!recorder) return;
    platform::NetworkedView* view = ViewOf(*recorder);
    // Leaving before the volume or any flag is touched keeps a press outside a room without
    // effect.
    if (!view || !view->inRoom()) return;
    MuteVEKOAudio(true);
    recorder->recordingEnabled = true;
    recorder->transmitEnabled = true;
    // With both flags just set, this is false when something else is missing, such as the source.
    // Restarting then tries to open the microphone, while a working recorder keeps its samples.
    if (!recorder->IsCurrentlyTransmitting()) recorder->RestartRecording();
}

void MobileVoicePTTButton::Release() {
    // There is no room check here, so letting go after leaving the room still stops the recorder.
    if (VoiceRecorder* recorder = localVehicleRecorder.get()) {
        recorder->transmitEnabled = false;
        recorder->recordingEnabled = false;
    }
    MuteVEKOAudio(false);
}

void MobileVoicePTTButton::MuteVEKOAudio(bool shouldMute) {
    if (!localVEKOAudio.get()) return;
    m_talking = shouldMute;
    const float stored = GlobalVoiceDucking::StoredVolume();
    // The volume jumps at once instead of gliding: a stored 0.8 with share 0.3 becomes 0.24.
    // IsTalking then makes the ducking aim at the same level, or lower while another voice plays.
    platform::AudioListener::setVolume(shouldMute ? stored * engineVolumeWhileTalking : stored);
}

void MobileVoicePTTButton::onFrame() {
    if (key.empty()) return;
    platform::InputSystem& input = platform::InputSystem::instance();
    // The key typed into a text field is a letter, not the radio; a key held
    // before a field took the keyboard still ends the talk when let go.
    if (input.keyboard().wasPressedThisFrame(key) && !input.keyboardCapturedThisFrame()) {
        // Set even if Press does nothing, so letting the key go still leads to Release.
        m_keyHeld = true;
        Press();
    } else if (m_keyHeld && !input.keyboard().isPressed(key)) {
        m_keyHeld = false;
        Release();
    }
}

PLATFORM_REGISTER_COMPONENT(MobileVoicePTTButton, platform::Component) {
    t.field("localVehicleRecorder", &MobileVoicePTTButton::localVehicleRecorder);
    t.field("localVEKOAudio", &MobileVoicePTTButton::localVEKOAudio);
    t.field("engineVolumeWhileTalking", &MobileVoicePTTButton::engineVolumeWhileTalking);
    t.field("key", &MobileVoicePTTButton::key);
}
