/*
 * Receives voice packets from the room connection, decodes those of one actor and plays each as a
 * short one-shot clip. setClient controls the subscription that feeds Receive, and the arrival
 * times noted there let IsPlaying tell whether the voice is still running. Decoded samples also
 * stay in a bounded history.
 */
#include "VoiceSpeaker.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/net/RoomClient.h"

namespace {
constexpr size_t kKeptClips = 16; // 16 frames of 20 ms outlive any one-shot still playing them
}

// The subscription captures this, so it must end before the object does. Running after onDestroy
// is harmless, since the client is already null.
VoiceSpeaker::~VoiceSpeaker() { setClient(nullptr); }

void VoiceSpeaker::onDestroy() { setClient(nullptr); }

void VoiceSpeaker::setClient(platform::RoomClient* client) {
    if (m_client) m_client->voiceReceived.unsubscribe(this);
    m_client = client;
    if (m_client)
        m_client->voiceReceived.subscribe(this, [this](int sender, const std::vector<uint8_t>& frame) {
            Receive(sender, frame);
        });
}

bool VoiceSpeaker::inRoom() const { return m_client && m_client->inRoom(); }

bool VoiceSpeaker::IsPlaying() const {
    // Before the first frame there is no arrival time to measure from.
    if (m_framesHeard == 0) return false;
    return std::chrono::duration<double>(Clock::now() - m_lastArrival).count() < kHoldSeconds;
}

void VoiceSpeaker::Receive(int sender, const std::vector<uint8_t>& packet) {
    if (sender != actor || actor <= 0) return;
    // The local player's own voice is not played back.
    if (m_client && sender == m_client->localActor()) return;
    // The decoder appends to the history, so this marks where the new frame begins.
    const size_t start = m_heard.size();
    if (!m_decoder.decode(packet.data(), packet.size(), m_heard)) {
        platform::Log::warning("VoiceSpeaker: a frame from actor " + std::to_string(sender) + " is not speech, dropped");
        return;
    }
    const Clock::time_point now = Clock::now();
    if (m_framesHeard++ == 0) m_firstArrival = now;
    m_lastArrival = now;

    platform::AudioSource* source = output.get();
    if (!source) source = getComponent<platform::AudioSource>();
    if (source) {
        std::vector<float> samples(m_heard.begin() + static_cast<std::ptrdiff_t>(start), m_heard.end());
        // Scales 16-bit samples to -1..1; 16384 becomes 0.5.
        for (float& s : samples) s /= 32768.0f;
        if (auto clip = platform::AudioClip::create("Voice", samples, 1, platform::kVoiceSampleRate)) {
            source->playOneShot(*clip);
            m_clips.push_back(std::move(clip));
            if (m_clips.size() > kKeptClips) m_clips.pop_front();
        }
    }
    // Trims from the front, keeping the newest kKeptSamples.
    if (m_heard.size() > kKeptSamples)
        m_heard.erase(m_heard.begin(), m_heard.end() - static_cast<std::ptrdiff_t>(kKeptSamples));
}

PLATFORM_REGISTER_COMPONENT(VoiceSpeaker, platform::Component) {
    t.field("actor", &VoiceSpeaker::actor);
    t.field("output", &VoiceSpeaker::output);
}
