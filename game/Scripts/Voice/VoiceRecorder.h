#pragma once
// The radio on a car: while recording and transmitting in a room it cuts its
// source's samples into 20 ms frames, encodes each and sends it on the room
// service's voice channel. The source is the default microphone when the
// machine has one (opened on first start), else whatever was injected.

#include "platform/audio/PcmSource.h"
#include "platform/audio/VoiceCodec.h"
#include "platform/core/Component.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class RoomClient;
}

class VoiceRecorder : public platform::Component {
    PLATFORM_COMPONENT(VoiceRecorder)
public:
    bool recordingEnabled = false;
    bool transmitEnabled = false;

    // The room connection frames go out on (not owned); none: nothing is sent.
    void setClient(platform::RoomClient* client) { m_client = client; }
    platform::RoomClient* client() const { return m_client; }
    // Replaces the microphone (tests, machines without one).
    void setSource(std::unique_ptr<platform::PcmSource> source);
    bool hasSource() const { return m_source != nullptr; }

    // Recording and transmitting, with a source, in a room.
    bool IsCurrentlyTransmitting() const;
    // Drops what was captured so far and opens the microphone again when there is none.
    void RestartRecording();
    // Reads what the source has and sends every whole frame; runs each frame.
    void Pump();
    int framesSent() const { return m_framesSent; }

protected:
    void onStart() override;
    void onFrame() override { Pump(); }

private:
    platform::RoomClient* m_client = nullptr;
    std::unique_ptr<platform::PcmSource> m_source;
    platform::VoiceEncoder m_encoder;
    std::vector<int16_t> m_pending; // samples short of a whole frame
    int m_framesSent = 0;
};
