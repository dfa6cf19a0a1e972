#pragma once
// File decoders behind AudioClip. Input is untrusted: every length and
// offset is checked against the data, and a failure says why.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::audio_detail {

struct DecodedAudio {
    std::vector<int16_t> samples; // interleaved
    int channels = 0;
    int sampleRate = 0;           // Hz
};

bool decodeWav(const uint8_t* data, size_t size, DecodedAudio& out, std::string& error);
bool decodeOgg(const uint8_t* data, size_t size, DecodedAudio& out, std::string& error);

} // namespace platform::audio_detail
