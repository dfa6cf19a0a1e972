#pragma once
// Where a voice recorder gets its samples: 48 kHz mono 16-bit PCM, pulled as
// it becomes available. The microphone is one source; tests and machines
// without a microphone inject their own.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform {

class PcmSource {
public:
    virtual ~PcmSource() = default;
    // Copies up to maxSamples of what has arrived since the last read; returns the count.
    virtual size_t read(int16_t* out, size_t maxSamples) = 0;
    // Drops what arrived while nobody listened (recording just turned on).
    virtual void discard() {}
};

// The default capture device through SDL, or nullptr (logged) when the
// machine has none or it cannot be opened at 48 kHz mono.
class MicrophoneSource final : public PcmSource {
public:
    static std::unique_ptr<MicrophoneSource> openDefault();
    ~MicrophoneSource() override;
    size_t read(int16_t* out, size_t maxSamples) override;
    void discard() override;

private:
    explicit MicrophoneSource(uint32_t device) : m_device(device) {}
    uint32_t m_device = 0;
};

} // namespace platform
