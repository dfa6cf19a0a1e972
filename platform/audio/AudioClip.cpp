/*
 * Turns sound files, float samples and generator settings into 16-bit PCM. Files and memory
 * contents go through decode to fromDecoded, and all routes end in assign, which checks the format
 * and drops the outdated device buffer. An asset's onLoaded builds a temporary clip from its file
 * or generator and copies the samples into itself.
 */
#include "platform/audio/AudioClip.h"

#include "platform/audio/AudioSynth.h"
#include "platform/audio/detail/AudioDecode.h"
#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

constexpr size_t kMaxFileBytes = 64u << 20; // refuse anything larger than 64 MiB

std::unique_ptr<AudioClip> fromDecoded(std::string name, audio_detail::DecodedAudio decoded) {
    auto clip = std::make_unique<AudioClip>();
    clip->setName(std::move(name));
    clip->assign(std::move(decoded.samples), decoded.channels, decoded.sampleRate);
    return clip;
}

std::unique_ptr<AudioClip> decode(std::string name, const uint8_t* data, size_t size, bool ogg) {
    audio_detail::DecodedAudio decoded;
    std::string error;
    const bool ok = ogg ? audio_detail::decodeOgg(data, size, decoded, error)
                        : audio_detail::decodeWav(data, size, decoded, error);
    if (!ok) {
        Log::error("AudioClip '" + name + "': " + error);
        return nullptr;
    }
    return fromDecoded(std::move(name), std::move(decoded));
}

std::string lower(std::string s) {
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

} // namespace

AudioClip::~AudioClip() { AudioEngine::instance().releaseBuffer(m_buffer); }

// Counts frames, not samples: 88200 stereo samples are 44100 frames, so 1 s at 44100 Hz. A clip
// with no sample rate yet has length 0.
float AudioClip::length() const {
    return m_sampleRate > 0 ? static_cast<float>(frames()) / static_cast<float>(m_sampleRate) : 0.0f;
}

bool AudioClip::assign(std::vector<int16_t> samples, int channels, int sampleRate) {
    // The channel count is tested first, so the remainder never divides by 0. Five samples in
    // stereo are refused as half a frame is left over, while an empty list passes. A refusal keeps
    // the old samples and buffer.
    if (channels < 1 || channels > 2 || sampleRate <= 0 || samples.size() % channels != 0) {
        Log::error("AudioClip '" + name() + "': " + std::to_string(channels) + " channels at " +
                   std::to_string(sampleRate) + " Hz cannot be played");
        return false;
    }
    // Samples change under an uploaded buffer: upload again on the next play.
    AudioEngine::instance().releaseBuffer(m_buffer);
    m_samples = std::move(samples);
    m_channels = channels;
    m_sampleRate = sampleRate;
    return true;
}

std::unique_ptr<AudioClip> AudioClip::create(std::string name, const std::vector<float>& samples, int channels,
                                             int sampleRate) {
    auto clip = std::make_unique<AudioClip>();
    clip->setName(std::move(name));
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // Only NaN differs from itself; it becomes silence here because clamp would let it through
        // to the integer conversion.
        const float v = samples[i] == samples[i] ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
        // Scaling by 32767 keeps both ends in range: 1 gives 32767, -1 gives -32767, and 0.5 gives
        // 16383.5, rounded to 16384.
        pcm[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
    }
    if (!clip->assign(std::move(pcm), channels, sampleRate)) return nullptr;
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::fromWav(std::string name, const uint8_t* data, size_t size) {
    return decode(std::move(name), data, size, false);
}

std::unique_ptr<AudioClip> AudioClip::fromOgg(std::string name, const uint8_t* data, size_t size) {
    return decode(std::move(name), data, size, true);
}

// The extension is compared in lower case, so Horn.OGG is accepted, and it alone picks the
// decoder. The size is checked before the contents are read into memory.
std::unique_ptr<AudioClip> AudioClip::fromFile(const std::string& path) {
    const std::filesystem::path p(path);
    const std::string ext = lower(p.extension().string());
    if (ext != ".wav" && ext != ".ogg") {
        Log::error("AudioClip: '" + path + "' is neither .wav nor .ogg");
        return nullptr;
    }
    std::error_code ec;
    // With ec passed in, a missing file is reported through it instead of by an exception.
    const auto size = std::filesystem::file_size(p, ec);
    if (ec) {
        Log::error("AudioClip: cannot read '" + path + "'");
        return nullptr;
    }
    if (size > kMaxFileBytes) {
        Log::error("AudioClip: '" + path + "' is too large");
        return nullptr;
    }
    std::ifstream in(p, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decode(p.stem().string(), bytes.data(), bytes.size(), ext == ".ogg");
}

AudioClip* AudioClip::load(const std::string& name) { return Resources::load<AudioClip>(name); }

// Fills an asset from its data fields; file wins when both file and generator are set. On failure
// the clip stays without new samples and the reason is logged.
void AudioClip::onLoaded() {
    std::unique_ptr<AudioClip> made;
    if (!file.empty()) {
        // Data paths stay inside the data root.
        const std::filesystem::path relative(file);
        // Whole path components are compared: "audio/Horn..ogg" passes, while "audio/../Horn.ogg"
        // is refused even though it would resolve inside the root.
        if (relative.is_absolute() || std::find(relative.begin(), relative.end(), "..") != relative.end()) {
            Log::error("AudioClip '" + name() + "': file '" + file + "' is outside the data directory");
            return;
        }
        made = fromFile((std::filesystem::path(Resources::dataRoot()) / relative).string());
    } else if (!generator.empty()) {
        made = audio::generate(generator, name(), frequency, seconds);
        if (!made) Log::error("AudioClip '" + name() + "': unknown generator '" + generator + "'");
    } else {
        Log::error("AudioClip '" + name() + "': neither a file nor a generator");
    }
    // Copies the samples, since the temporary clip gives only const access to them; this clip
    // keeps its own name and buffer handle.
    if (made) assign(std::vector<int16_t>(made->samples()), made->channels(), made->sampleRate());
}

// The quoted names are the keys used in the asset data, so renaming one breaks existing assets
// that set it.
PLATFORM_REGISTER_ASSET(AudioClip, Asset) {
    t.field("file", &AudioClip::file);
    t.field("generator", &AudioClip::generator);
    t.field("frequency", &AudioClip::frequency);
    t.field("seconds", &AudioClip::seconds);
}

} // namespace platform
