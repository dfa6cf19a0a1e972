/*
 * Decodes WAV and Ogg Vorbis files held in memory into interleaved 16-bit samples. Both decoders
 * check the layout, channel count, rate and duration before they allocate for the samples, and
 * report a refusal through error and a false result. decodeWav walks the chunks and converts each
 * sample itself; decodeOgg lets libvorbisfile pull bytes through the MemoryReader callbacks and
 * collects its output block by block.
 */
#include "platform/audio/detail/AudioDecode.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace platform::audio_detail {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xfffe;
constexpr int kMaxChannels = 2;
constexpr int kMinRate = 1000;   // Hz
constexpr int kMaxRate = 384000; // Hz
// Longest clip decoded: longer files are refused before decoding (the samples of 10 minutes of
// 48 kHz stereo take 110 MB).
constexpr double kMaxClipSeconds = 600.0;
constexpr int kMaxOggHoles = 64; // gaps in a damaged stream skipped before giving up

// Assembled byte by byte, so neither the host's byte order nor the alignment of p matters.
uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

int16_t fromFloat(float v) {
    // NaN is the only value unequal to itself; clamp would let it through to lround.
    if (!(v == v)) return 0; // NaN
    // Scaling by 32767 keeps both ends in range: 1.0 gives 32767 and -1.0 gives -32767.
    return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f));
}

bool rateAndChannelsOk(int channels, int rate, std::string& error) {
    if (channels < 1 || channels > kMaxChannels) {
        error = std::to_string(channels) + " channels (only mono and stereo are played)";
        return false;
    }
    if (rate < kMinRate || rate > kMaxRate) {
        error = "sample rate " + std::to_string(rate) + " Hz is out of range";
        return false;
    }
    return true;
}

} // namespace

bool decodeWav(const uint8_t* data, size_t size, DecodedAudio& out, std::string& error) {
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return false;
    }
    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    const uint8_t* samples = nullptr;
    size_t sampleBytes = 0;
    size_t pos = 12;
    // A chunk header takes 8 bytes, so this condition also keeps size - body from wrapping below
    // zero.
    while (pos + 8 <= size) {
        const uint8_t* chunk = data + pos;
        const uint32_t length = u32(chunk + 4);
        const size_t body = pos + 8;
        const size_t available = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The format fields must be present in full, unlike the sample data, which may be cut
            // short.
            if (length < 16 || length > available) {
                error = "truncated format chunk";
                return false;
            }
            format = u16(chunk + 8);
            channels = u16(chunk + 10);
            rate = u32(chunk + 12);
            blockAlign = u16(chunk + 20);
            bits = u16(chunk + 22);
            if (format == kFormatExtensible) {
                if (length < 40) {
                    error = "truncated extensible format chunk";
                    return false;
                }
                // The sub-format starts 24 bytes into the chunk body; the length check above
                // covers this read.
                format = u16(chunk + 8 + 24); // first two bytes of the sub-format GUID
            }
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Points into the caller's buffer. The walk goes on, so the format chunk may also come
            // after the data, and a later data chunk replaces an earlier one.
            samples = data + body;
            sampleBytes = std::min<size_t>(length, available); // tolerate a short last chunk
        }
        // Chunks are padded to an even length.
        const size_t next = body + static_cast<size_t>(length) + (length & 1u);
        // If the sum wrapped round in size_t, pos would move backwards and the loop might not end.
        if (next <= pos) break;
        pos = next;
    }
    // Zero channels stands for no format chunk found, and a chunk that declares zero channels ends
    // up here too.
    if (!channels) {
        error = "no format chunk";
        return false;
    }
    if (!samples) {
        error = "no data chunk";
        return false;
    }
    // The rate is capped before the cast, so a huge value cannot turn into a negative int. A rate
    // above the limit is therefore reported as 384001.
    if (!rateAndChannelsOk(channels, static_cast<int>(std::min<uint32_t>(rate, kMaxRate + 1)), error)) return false;
    const bool pcm = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool flt = format == kFormatFloat && bits == 32;
    if (!pcm && !flt) {
        error = "unsupported sample format " + std::to_string(format) + " with " + std::to_string(bits) + " bits";
        return false;
    }
    const size_t bytesPerSample = bits / 8;
    // The loop below steps by bytesPerSample alone, which is right only for tightly packed frames,
    // such as 4 bytes for 16-bit stereo.
    if (blockAlign != bytesPerSample * channels) {
        error = "inconsistent block alignment";
        return false;
    }
    // Drops a partial frame at the end: 1003 bytes of 16-bit stereo are 501 samples, then 250
    // frames, so count is 500.
    const size_t count = sampleBytes / bytesPerSample / channels * channels;
    if (static_cast<double>(count / channels) > kMaxClipSeconds * rate) {
        error = "clip of " + std::to_string(count / channels / rate) + " s is longer than " +
                std::to_string(static_cast<int>(kMaxClipSeconds)) + " s";
        return false;
    }
    out.samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = samples + i * bytesPerSample;
        int16_t v = 0;
        if (flt) {
            float f;
            // Copied because a chunk can start at an address not aligned for float.
            std::memcpy(&f, p, sizeof f);
            v = fromFloat(f);
        } else if (bits == 8) {
            // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0
            // and 255 becomes 32512.
            v = static_cast<int16_t>((static_cast<int>(p[0]) - 128) * 256);
        } else {
            // Keep the top 16 bits of a little-endian signed sample.
            v = static_cast<int16_t>(u16(p + bytesPerSample - 2));
        }
        out.samples[i] = v;
    }
    out.channels = channels;
    out.sampleRate = static_cast<int>(rate);
    return true;
}

namespace {
// libvorbisfile reads the file through these, from memory.
struct MemoryReader {
    const uint8_t* data;
    size_t size;
    // Stays within 0..size, which the subtraction in readMemory relies on.
    size_t pos = 0;
};

size_t readMemory(void* out, size_t size, size_t count, void* source) {
    auto* r = static_cast<MemoryReader*>(source);
    if (size == 0) return 0;
    // Hands out whole items only, fewer than asked near the end and 0 once the data is used up,
    // which libvorbisfile takes as end of file.
    const size_t items = std::min(count, (r->size - r->pos) / size);
    std::memcpy(out, r->data + r->pos, items * size);
    r->pos += items * size;
    return items;
}

int seekMemory(void* source, ogg_int64_t offset, int whence) {
    auto* r = static_cast<MemoryReader*>(source);
    // An unknown whence falls into the end-of-file case here and is refused on the next check.
    const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(r->pos)
                                                                       : static_cast<ogg_int64_t>(r->size);
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    // The offset is compared with the room on each side instead of being added first, so an
    // extreme value cannot overflow. With size 100 and pos 40, a relative seek may go from -40 to
    // 60.
    if (offset < -base || offset > static_cast<ogg_int64_t>(r->size) - base) return -1;
    r->pos = static_cast<size_t>(base + offset);
    return 0;
}

// long may be 32 bits wide; decodeOgg refuses files above 0x7fffffff bytes, so the position fits.
long tellMemory(void* source) { return static_cast<long>(static_cast<MemoryReader*>(source)->pos); }

// Owns an open stream.
struct OggFile {
    OggVorbis_File file{};
    // Set only after a successful open, so that the destructor clears the stream on every later
    // return, including the error ones.
    bool open = false;
    ~OggFile() {
        if (open) ov_clear(&file);
    }
};
} // namespace

bool decodeOgg(const uint8_t* data, size_t size, DecodedAudio& out, std::string& error) {
    if (!data || size < 4 || size > static_cast<size_t>(0x7fffffff) || std::memcmp(data, "OggS", 4) != 0) {
        error = "not an Ogg file";
        return false;
    }
    // Must outlive ogg, which keeps a pointer to it; being declared first, it is destroyed last.
    MemoryReader reader{data, size};
    // The null entry is the close callback: the memory belongs to the caller, so there is nothing
    // to close.
    const ov_callbacks callbacks{readMemory, seekMemory, nullptr, tellMemory};
    OggFile ogg;
    if (ov_open_callbacks(&reader, &ogg.file, nullptr, 0, callbacks) != 0) {
        error = "not a readable Vorbis stream";
        return false;
    }
    ogg.open = true;
    // One logical stream with one layout: chained streams may change both midway.
    if (ov_streams(&ogg.file) != 1) {
        error = "chained Ogg streams are not played";
        return false;
    }
    const vorbis_info* info = ov_info(&ogg.file, 0);
    if (!info || !rateAndChannelsOk(info->channels, static_cast<int>(std::min<long>(info->rate, kMaxRate + 1)), error))
        return false;
    const int channels = info->channels;
    const int rate = static_cast<int>(info->rate);
    const ogg_int64_t maxFrames = static_cast<ogg_int64_t>(kMaxClipSeconds * rate);
    const ogg_int64_t total = ov_pcm_total(&ogg.file, 0);
    if (total < 0) {
        error = "not a readable Vorbis stream (no length)";
        return false;
    }
    if (total > maxFrames) {
        error = "clip of " + std::to_string(total / rate) + " s is longer than " +
                std::to_string(static_cast<int>(kMaxClipSeconds)) + " s";
        return false;
    }
    std::vector<int16_t> samples;
    // total has passed the duration check, so a file's declared length cannot request more than
    // ten minutes of samples.
    samples.reserve(static_cast<size_t>(total) * static_cast<size_t>(channels));
    const size_t maxSamples = static_cast<size_t>(maxFrames) * static_cast<size_t>(channels);
    char buffer[8192];
    int holes = 0;
    for (;;) {
        int section = 0;
        // The arguments ask for little-endian, 2-byte, signed samples, interleaved by channel. The
        // result is a byte count, 0 at the end or a negative code.
        const long got = ov_read(&ogg.file, buffer, sizeof buffer, 0, 2, 1, &section);
        if (got == 0) break;
        // A hole means data was missing, and decoding can continue after it. Up to 64 are skipped;
        // the 65th ends the decode.
        if (got == OV_HOLE) {
            if (++holes > kMaxOggHoles) {
                error = "the Vorbis stream is damaged throughout";
                return false;
            }
            continue;
        }
        if (got < 0 || section != 0) {
            error = "the Vorbis stream is damaged";
            return false;
        }
        const size_t count = static_cast<size_t>(got) / sizeof(int16_t);
        // Counts what was really decoded against the ten-minute cap, so memory stays bounded
        // whatever length the header gave.
        if (samples.size() + count > maxSamples) {
            error = "the Vorbis stream holds more than it declares";
            return false;
        }
        const size_t at = samples.size();
        samples.resize(at + count);
        std::memcpy(samples.data() + at, buffer, count * sizeof(int16_t));
    }
    samples.resize(samples.size() / static_cast<size_t>(channels) * static_cast<size_t>(channels));
    // out is written only here, so a failed decode leaves the caller's audio as it was.
    out.samples = std::move(samples);
    out.channels = channels;
    out.sampleRate = rate;
    return true;
}

} // namespace platform::audio_detail
