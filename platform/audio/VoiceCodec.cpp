/*
 * Wraps an Opus encoder and decoder for fixed 20 ms mono frames. Each constructor creates its
 * codec state or leaves the pointer null, which valid reports and encode and decode check first.
 * encode returns one packet per frame, and decode appends one frame to the caller's buffer.
 */
#include "platform/audio/VoiceCodec.h"

#include "platform/base/Log.h"

#include <opus.h>

namespace platform {

VoiceEncoder::VoiceEncoder() {
    int error = OPUS_OK;
    m_encoder = opus_encoder_create(kVoiceSampleRate, 1, OPUS_APPLICATION_VOIP, &error);
    if (error != OPUS_OK) {
        Log::error(std::string("VoiceEncoder: ") + opus_strerror(error));
        m_encoder = nullptr;
        return;
    }
    // 24000 bits per second is 480 bits, or 60 bytes, per 20 ms frame on average, far below
    // kVoiceMaxPacketBytes.
    opus_encoder_ctl(m_encoder, OPUS_SET_BITRATE(24000));
}

VoiceEncoder::~VoiceEncoder() {
    if (m_encoder) opus_encoder_destroy(m_encoder);
}

std::vector<uint8_t> VoiceEncoder::encode(const int16_t* frame) {
    std::vector<uint8_t> packet;
    if (!m_encoder || !frame) return packet;
    // Opus writes straight into the vector, so it is given its full size first and cut to the real
    // length afterwards.
    packet.resize(kVoiceMaxPacketBytes);
    const opus_int32 n = opus_encode(m_encoder, frame, kVoiceFrameSamples, packet.data(),
                                     static_cast<opus_int32>(packet.size()));
    if (n < 0) {
        Log::error(std::string("VoiceEncoder: ") + opus_strerror(n));
        packet.clear();
        return packet;
    }
    packet.resize(static_cast<size_t>(n));
    return packet;
}

VoiceDecoder::VoiceDecoder() {
    int error = OPUS_OK;
    m_decoder = opus_decoder_create(kVoiceSampleRate, 1, &error);
    if (error != OPUS_OK) {
        Log::error(std::string("VoiceDecoder: ") + opus_strerror(error));
        m_decoder = nullptr;
    }
}

VoiceDecoder::~VoiceDecoder() {
    if (m_decoder) opus_decoder_destroy(m_decoder);
}

bool VoiceDecoder::decode(const uint8_t* packet, size_t size, std::vector<int16_t>& out) {
    if (!m_decoder || !packet || size == 0 || size > kVoiceMaxPacketBytes) return false;
    // A peer's packet must hold exactly one of our frames: more would be a
    // long burst written into the speaker at once.
    const int samples = opus_packet_get_nb_samples(packet, static_cast<opus_int32>(size), kVoiceSampleRate);
    // A malformed packet yields a negative error code, so this one comparison turns it away as
    // well, before the decoder state is touched.
    if (samples != kVoiceFrameSamples) return false;
    // Remembered so that a failed decode can cut out back to exactly what the caller had.
    const size_t start = out.size();
    out.resize(start + kVoiceFrameSamples);
    const int n = opus_decode(m_decoder, packet, static_cast<opus_int32>(size), out.data() + start,
                              kVoiceFrameSamples, 0);
    if (n != kVoiceFrameSamples) {
        out.resize(start);
        return false;
    }
    return true;
}

} // namespace platform
