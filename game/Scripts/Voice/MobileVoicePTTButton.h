#pragma once
// Push-to-talk: held (the on-screen button or the key), the local player's
// car radio records and transmits and the game is turned down to
// engineVolumeWhileTalking of the player's stored volume; released, the radio
// stops and the stored volume comes back. Outside a room nothing happens.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"
#include "platform/ui/EventData.h"

#include <string>

class VoiceRecorder;
class VEKO_Audio;

class MobileVoicePTTButton : public platform::Component,
                             public platform::ui::IPointerDownHandler,
                             public platform::ui::IPointerUpHandler {
    PLATFORM_COMPONENT(MobileVoicePTTButton)
public:
    static constexpr const char* kDefaultKey = "y";

    platform::Ref<VoiceRecorder> localVehicleRecorder;
    platform::Ref<VEKO_Audio> localVEKOAudio;
    float engineVolumeWhileTalking = 0.3f; // share of the stored volume while held
    std::string key = kDefaultKey;         // keyboard control that works like the button

    void onPointerDown(platform::ui::PointerEventData& data) override;
    void onPointerUp(platform::ui::PointerEventData& data) override;
    void Press();
    void Release();
    void FindMyVehicleAndAudio();
    void MuteVEKOAudio(bool shouldMute);
    // Pressed in a room with the game turned down (what the ducking keeps).
    bool IsTalking() const { return m_talking; }

protected:
    void onFrame() override;

private:
    bool m_talking = false;
    bool m_keyHeld = false; // pressed through the key (not while a field had the keyboard)
};
