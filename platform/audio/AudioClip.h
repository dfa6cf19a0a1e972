#pragma once
// Sound samples: decoded once, kept as 16-bit PCM, uploaded to the device on
// first play and shared by every source that plays them.
//
// Sources of samples:
//   files:      WAV (PCM 8/16/24/32-bit or 32-bit float) and Ogg Vorbis,
//               mono or stereo; anything else is refused with a log line;
//   generated:  samples handed over by code (the synthesised car sounds);
//   data:       an asset {"type": "AudioClip", "file": "audio/Horn.ogg"} (path
//               under the data root) or {"type": "AudioClip", "generator":
//               "engine", "frequency": 33, "seconds": 2} made at load time
//               (generators in AudioSynth.h).
// Loaded assets live for the process; a clip made in code belongs to its
// maker, and sources hold it through Ref<AudioClip>, so a destroyed clip
// stops its sources instead of leaving them on freed samples.

#include "platform/audio/AudioEngine.h"
#include "platform/data/Asset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AudioClip : public Asset {
    PLATFORM_ASSET(AudioClip)
public:
    AudioClip() = default;
    ~AudioClip() override;

    // Interleaved samples in -1..1 (clipped), 1 or 2 channels; nullptr and a
    // log line for anything else.
    static std::unique_ptr<AudioClip> create(std::string name, const std::vector<float>& samples, int channels,
                                             int sampleRate);
    // Decoded from file contents; nullptr and a log line when malformed.
    static std::unique_ptr<AudioClip> fromWav(std::string name, const uint8_t* data, size_t size);
    static std::unique_ptr<AudioClip> fromOgg(std::string name, const uint8_t* data, size_t size);
    // By extension (.wav, .ogg); named after the file's stem.
    static std::unique_ptr<AudioClip> fromFile(const std::string& path);
    // The data asset of that name (loaded once, kept), or nullptr.
    static AudioClip* load(const std::string& name);

    int channels() const { return m_channels; }
    int sampleRate() const { return m_sampleRate; }   // Hz
    size_t frames() const { return m_channels ? m_samples.size() / m_channels : 0; }
    float length() const;                              // s
    bool empty() const { return m_samples.empty(); }
    const std::vector<int16_t>& samples() const { return m_samples; } // interleaved

    // ---- data fields (one of file or generator) ---------------------------
    std::string file;       // path under the data root
    std::string generator;  // "engine", "engineOff", "tyre", "horn"
    float frequency = 0.0f; // Hz: the generator's note (engine firing, tyre band, horn)
    float seconds = 1.0f;   // s of generated sound
    void onLoaded() override;

    // ---- engine internals -------------------------------------------------
    AudioBufferHandle& buffer() const { return m_buffer; }
    bool assign(std::vector<int16_t> samples, int channels, int sampleRate);

private:
    std::vector<int16_t> m_samples;
    int m_channels = 0;
    int m_sampleRate = 0;
    mutable AudioBufferHandle m_buffer;
};

} // namespace platform
