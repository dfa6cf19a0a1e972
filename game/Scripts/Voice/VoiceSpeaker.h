#pragma once
// Plays one remote player's radio: frames from that actor only (the server
// stamps the true sender) are decoded and played on the audio source of this
// object; frames from anyone else are ignored. "Playing" lasts a little past
// the last frame, so the gaps between frames do not flicker the ducking.

#include "platform/audio/AudioClip.h"
#include "platform/audio/VoiceCodec.h"
#include "platform/core/Component.h"
#include "platform/base/Ref.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace platform {
class AudioSource;
class RoomClient;
} // namespace platform

class VoiceSpeaker : public platform::Component {
    PLATFORM_COMPONENT(VoiceSpeaker)
public:
    using Clock = std::chrono::steady_clock;
    static constexpr double kHoldSeconds = 0.15;   // s "playing" after the last frame
    static constexpr size_t kKeptSamples = 48000 * 5; // the last 5 s heard

    int actor = 0; // whose voice this is

    ~VoiceSpeaker() override;
    void setClient(platform::RoomClient* client);
    bool inRoom() const;
    bool IsPlaying() const;

    // What was heard, most recent last, and when the first and last frames came.
    const std::vector<int16_t>& heard() const { return m_heard; }
    Clock::time_point firstArrival() const { return m_firstArrival; }
    Clock::time_point lastArrival() const { return m_lastArrival; }
    int framesHeard() const { return m_framesHeard; }

    // One frame from the room (public for the client's dispatch).
    void Receive(int sender, const std::vector<uint8_t>& packet);

    platform::Ref<platform::AudioSource> output; // none: the source on this object, if any

protected:
    void onDestroy() override;

private:
    platform::RoomClient* m_client = nullptr;
    platform::VoiceDecoder m_decoder;
    std::vector<int16_t> m_heard;
    std::deque<std::unique_ptr<platform::AudioClip>> m_clips; // alive while they may still play
    Clock::time_point m_firstArrival{};
    Clock::time_point m_lastArrival{};
    int m_framesHeard = 0;
};
