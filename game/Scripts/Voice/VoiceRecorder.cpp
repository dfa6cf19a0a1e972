/*
 * Collects samples from the source in a pending buffer and turns whole frames into encoded packets
 * for the room connection. Pump does this each frame, and the two flags decide whether samples are
 * thrown away, consumed unsent or sent.
 */
#include "VoiceRecorder.h"

#include "platform/core/TypeRegistry.h"
#include "platform/net/RoomClient.h"

void VoiceRecorder::setSource(std::unique_ptr<platform::PcmSource> source) {
    m_source = std::move(source);
    // Leftovers of the old source must not be joined to the new one's samples in one frame.
    m_pending.clear();
}

void VoiceRecorder::onStart() {
    // A source injected before the start is kept.
    if (!m_source) m_source = platform::MicrophoneSource::openDefault();
}

bool VoiceRecorder::IsCurrentlyTransmitting() const {
    return recordingEnabled && transmitEnabled && m_source && m_encoder.valid() && m_client && m_client->inRoom();
}

void VoiceRecorder::RestartRecording() {
    if (!m_source) m_source = platform::MicrophoneSource::openDefault();
    if (m_source) m_source->discard();
    m_pending.clear();
}

void VoiceRecorder::Pump() {
    if (!m_source) return;
    if (!recordingEnabled) {
        // Nothing said while the button is up may go out later.
        m_source->discard();
        m_pending.clear();
        return;
    }
    int16_t chunk[platform::kVoiceFrameSamples];
    for (;;) {
        const size_t n = m_source->read(chunk, platform::kVoiceFrameSamples);
        if (n == 0) break;
        m_pending.insert(m_pending.end(), chunk, chunk + n);
    }
    size_t used = 0;
    const bool sending = IsCurrentlyTransmitting();
    // Frames are used up even when not sending, so old speech neither piles up nor goes out later.
    // With 2.5 frames pending, two are taken and the half waits for more samples.
    while (m_pending.size() - used >= static_cast<size_t>(platform::kVoiceFrameSamples)) {
        if (sending) {
            std::vector<uint8_t> packet = m_encoder.encode(m_pending.data() + used);
            if (!packet.empty() && m_client->sendVoice(packet)) ++m_framesSent;
        }
        used += platform::kVoiceFrameSamples;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(used));
}

PLATFORM_REGISTER_COMPONENT(VoiceRecorder, platform::Component) {
    t.field("recordingEnabled", &VoiceRecorder::recordingEnabled);
    t.field("transmitEnabled", &VoiceRecorder::transmitEnabled);
}
