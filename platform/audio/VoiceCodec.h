#pragma once
// Speech frames for the room service's voice channel: 20 ms of 48 kHz mono
// 16-bit PCM in, one Opus packet out, and back. One encoder per talker, one
// decoder per remote talker (the decoder keeps state between frames).

#include <cstddef>
#include <cstdint>
#include <vector>

struct OpusEncoder;
struct OpusDecoder;

namespace platform {

constexpr int kVoiceSampleRate = 48000;                      // Hz
constexpr int kVoiceFrameSamples = kVoiceSampleRate / 50;    // 20 ms, mono
constexpr size_t kVoiceMaxPacketBytes = 1000;                // below the channel's limit

class VoiceEncoder {
public:
    VoiceEncoder();
    ~VoiceEncoder();
    VoiceEncoder(const VoiceEncoder&) = delete;
    VoiceEncoder& operator=(const VoiceEncoder&) = delete;

    bool valid() const { return m_encoder != nullptr; }
    // Exactly kVoiceFrameSamples samples; an empty packet (and a log line) on failure.
    std::vector<uint8_t> encode(const int16_t* frame);

private:
    OpusEncoder* m_encoder = nullptr;
};

class VoiceDecoder {
public:
    VoiceDecoder();
    ~VoiceDecoder();
    VoiceDecoder(const VoiceDecoder&) = delete;
    VoiceDecoder& operator=(const VoiceDecoder&) = delete;

    bool valid() const { return m_decoder != nullptr; }
    // Appends the packet's samples (one frame) to out; false for a packet
    // that is not speech of our format (nothing appended).
    bool decode(const uint8_t* packet, size_t size, std::vector<int16_t>& out);

private:
    OpusDecoder* m_decoder = nullptr;
};

} // namespace platform
