/*
 * Synthesises mono clips sample by sample. Generators turn their duration into a frame count, fill
 * a float buffer from sine tones, seeded noise or both, scale it to a fixed peak and pass it to
 * finish, which makes the clip. Engine, tyre and siren tones are first moved to whole cycles over
 * the buffer, and the tyre and siren buffers are filtered as a loop. The horn and the pop shape
 * their level over time and filter once from silence. generate picks one of these by name and
 * fills in a default frequency.
 */
#include "platform/audio/AudioSynth.h"


#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace platform::audio {
namespace {

constexpr double kTau = 6.283185307179586;
constexpr float kMinSeconds = 0.05f; // s
constexpr float kMaxSeconds = 30.0f; // s
constexpr float kMinHz = 5.0f;
constexpr float kMaxHz = 12000.0f;

// The lower bound gives 0.05 × 44100 = 2205 frames, so a zero or negative duration still yields a
// buffer and a nonzero divisor for the code that divides by n.
size_t frameCount(float seconds) {
    return static_cast<size_t>(std::lround(std::clamp(seconds, kMinSeconds, kMaxSeconds) * kSynthRate));
}

// A frequency moved to a whole number of cycles (at least `multiple`,
// in steps of it) over n frames, so a loop of n frames has no seam.
double loopFrequency(double hz, size_t n, int multiple = 1) {
    const double cycles = hz * static_cast<double>(n) / kSynthRate;
    // With n = 44100 and multiple 2, 100.3 Hz is 100.3 cycles, which becomes round(50.15) × 2 =
    // 100 cycles and so 100 Hz. Over 2205 frames 5 Hz is only 0.25 cycles and is raised to one
    // cycle, 20 Hz: short clips can shift low tones a lot.
    const double whole = std::max<double>(multiple, std::round(cycles / multiple) * multiple);
    return whole * kSynthRate / static_cast<double>(n);
}

// Deterministic white noise in -1..1.
class Noise {
public:
    // A zero state would stay zero through the shifts and xors below, so seed 0 is replaced by 1.
    explicit Noise(uint32_t seed) : m_state(seed ? seed : 1u) {}
    float next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        // The 32-bit state divided by 2^31 lies in 0..2, and subtracting 1 centres it on zero.
        return static_cast<float>(m_state) / 2147483648.0f - 1.0f;
    }

private:
    uint32_t m_state;
};

// A second-order filter with its own history. The coefficients are already divided by a0, so step
// needs no further scaling; the defaults pass the input through unchanged. Copying a Biquad copies
// its history too.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    // Gain is 1 at the centre and 0 at DC, because b0 and b2 cancel and b1 stays 0. A larger q
    // makes alpha smaller and the band narrower. The centre must lie between 0 and half of
    // kSynthRate.
    static Biquad bandPass(double centreHz, double q) {
        const double w0 = kTau * centreHz / kSynthRate;
        const double alpha = std::sin(w0) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        Biquad f;
        f.b0 = alpha / a0;
        f.b2 = -alpha / a0;
        f.a1 = -2.0 * std::cos(w0) / a0;
        f.a2 = (1.0 - alpha) / a0;
        return f;
    }
    // A q of 0.7071 keeps the passband flat with no bump at the cutoff. The b terms sum to the
    // same value as 1 + a1 + a2, so slow signals pass at gain 1.
    static Biquad lowPass(double cutoffHz) {
        const double w0 = kTau * cutoffHz / kSynthRate;
        const double alpha = std::sin(w0) / (2.0 * 0.7071);
        const double a0 = 1.0 + alpha;
        const double c = std::cos(w0);
        Biquad f;
        f.b0 = (1.0 - c) / 2.0 / a0;
        f.b1 = (1.0 - c) / a0;
        f.b2 = f.b0;
        f.a1 = -2.0 * c / a0;
        f.a2 = (1.0 - alpha) / a0;
        return f;
    }
    double step(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older values must be shifted before the newer ones are overwritten, or both delay
        // slots would hold the same sample.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// Filters the buffer as one turn of an endless loop: a first pass settles
// the filter on the loop's own tail, the second writes the output.
void filterAsLoop(std::vector<float>& samples, Biquad filter) {
    // This pass leaves the buffer alone and only builds up history, so the second pass reads the
    // same input. The filter is a by-value copy, and the caller's one keeps its state.
    for (float s : samples) filter.step(s);
    for (float& s : samples) s = static_cast<float>(filter.step(s));
}

void normalise(std::vector<float>& samples, float peak) {
    float max = 0.0f;
    for (float s : samples) max = std::max(max, std::fabs(s));
    // A silent buffer is left as it is, which avoids dividing by zero. Otherwise a largest value
    // of 2.0 with peak 0.8 scales everything by 0.4.
    if (max > 0.0f)
        for (float& s : samples) s *= peak / max;
}

std::unique_ptr<AudioClip> finish(std::string name, const std::vector<float>& samples) {
    return AudioClip::create(std::move(name), samples, 1, kSynthRate);
}

} // namespace

std::unique_ptr<AudioClip> engineNote(std::string name, float firingHz, bool onThrottle, float seconds) {
    const size_t n = frameCount(seconds);
    // Even cycles, so the half-rate rumble of uneven firing loops too.
    const double f0 = loopFrequency(std::clamp(firingHz, kMinHz, kMaxHz), n, 2);
    const std::array<float, 6> onHarmonics{1.0f, 0.7f, 0.5f, 0.35f, 0.25f, 0.18f};
    const std::array<float, 6> offHarmonics{1.0f, 0.45f, 0.2f, 0.1f, 0.05f, 0.02f};
    // The off-throttle set falls away faster with each harmonic, which is what makes it duller.
    const std::array<float, 6>& harmonics = onThrottle ? onHarmonics : offHarmonics;
    const float rumble = 0.3f;                         // half-rate component
    const float roughness = onThrottle ? 0.25f : 0.08f; // combustion noise per firing
    Noise noise(onThrottle ? 0x5eedu : 0xd00du);
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) {
        const double phase = kTau * f0 * static_cast<double>(i) / kSynthRate;
        // Half of phase completes whole cycles only because f0 was given an even count: 40 cycles
        // in the loop make 20 here.
        double v = rumble * std::sin(0.5 * phase);
        for (size_t k = 0; k < harmonics.size(); ++k)
            v += harmonics[k] * std::sin(static_cast<double>(k + 1) * phase);
        // The raised sine runs from 0 to 1, and the fourth power narrows its peak: 1 at the crest,
        // 0.0625 at phase 0, 0 in the trough. The noise needs no loop filtering, since
        // neighbouring white samples are unrelated anyway.
        const double pulse = std::pow(0.5 + 0.5 * std::sin(phase), 4.0); // noise bursts at each firing
        v += roughness * pulse * noise.next();
        out[i] = static_cast<float>(v);
    }
    normalise(out, onThrottle ? 0.8f : 0.55f);
    return finish(std::move(name), out);
}

std::unique_ptr<AudioClip> tyreNoise(std::string name, float centreHz, float seconds) {
    const size_t n = frameCount(seconds);
    const double centre = loopFrequency(std::clamp(centreHz, 40.0f, kMaxHz), n);
    // Decided on the adjusted centre: 1400 Hz gets a narrow band plus a tone, 300 Hz a wide band
    // of noise alone.
    const bool squeal = centre > 800.0;
    Noise noise(0x7a1eu);
    std::vector<float> band(n);
    for (float& s : band) s = noise.next();
    filterAsLoop(band, Biquad::bandPass(centre, squeal ? 6.0 : 1.5));
    // Bringing the band to peak 1 puts it level with the sine tone before the two are mixed half
    // and half.
    normalise(band, 1.0f);
    // A squeal has a voice: a tone at the band centre with a slow wobble.
    const double wobbleHz = loopFrequency(5.0, n);
    // Dividing this by wobbleHz in the phase term makes the tone swing by wobbleDepth either way:
    // at 1400 Hz it moves by 42 Hz, about five times a second.
    const double wobbleDepth = 0.03 * centre; // Hz
    const double swellHz = loopFrequency(1.5, n);
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSynthRate;
        const double tone =
            squeal ? std::sin(kTau * centre * t + (wobbleDepth / wobbleHz) * std::sin(kTau * wobbleHz * t)) : 0.0;
        const double swell = 0.8 + 0.2 * std::sin(kTau * swellHz * t);
        out[i] = static_cast<float>(swell * (squeal ? 0.5 * tone + 0.5 * band[i] : band[i]));
    }
    normalise(out, 0.7f);
    return finish(std::move(name), out);
}

std::unique_ptr<AudioClip> horn(std::string name, float baseHz, float seconds) {
    constexpr double kAttack = 0.01;  // s
    constexpr double kRelease = 0.05; // s
    constexpr int kHarmonics = 8;
    const size_t n = frameCount(seconds);
    const double low = std::clamp(baseHz, 100.0f, 2000.0f);
    // A ratio of 5:4, so 420 Hz is paired with 525 Hz. At the 2000 Hz limit the eighth harmonic of
    // the upper tone is 20000 Hz, still under half of kSynthRate.
    const double high = low * 1.25;
    std::vector<float> out(n);
    const double total = static_cast<double>(n) / kSynthRate;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSynthRate;
        double v = 0.0;
        for (int k = 1; k <= kHarmonics; ++k)
            v += (std::sin(kTau * k * low * t) + std::sin(kTau * k * high * t)) / k;
        // The smallest of the ramps wins: t = 0.005 s gives 0.5 in the attack, and the last 0.05 s
        // falls towards zero. In a 0.05 s clip the ramps cross at about 0.83, so full level is not
        // reached before normalise.
        const double envelope = std::min({1.0, t / kAttack, (total - t) / kRelease});
        out[i] = static_cast<float>(v * std::max(0.0, envelope));
    }
    // One pass is enough here, because the envelope starts at zero and the filter's empty history
    // matches that silence.
    Biquad lowPass = Biquad::lowPass(3000.0);
    for (float& s : out) s = static_cast<float>(lowPass.step(s));
    normalise(out, 0.8f);
    return finish(std::move(name), out);
}

std::unique_ptr<AudioClip> siren(std::string name, float baseHz, float seconds) {
    constexpr double kSweep = 0.7;      // top tone = base × (1 + kSweep)
    constexpr double kSweepSeconds = 2; // s per rise and fall, about
    const size_t n = frameCount(seconds);
    const double total = static_cast<double>(n) / kSynthRate;
    // A whole number of sweeps brings the pitch back to its start at the loop point. A clip of 5 s
    // gets round(2.5) = 3 sweeps of about 1.67 s.
    const double sweeps = std::max(1.0, std::round(total / kSweepSeconds));
    // The mean frequency holds a whole number of cycles, so the loop has no seam.
    const double mean = loopFrequency(std::clamp(baseHz, 100.0f, 3000.0f) * (1.0 + kSweep / 2.0), n);
    // The sweep averages 0.5, so the mean is 1.35 × base. For 655 Hz over 1 s the mean 884.25
    // becomes 884, and base is 654.8.
    const double base = mean / (1.0 + kSweep / 2.0);
    std::vector<float> out(n);
    double phase = 0.0; // cycles
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSynthRate;
        const double sweep = 0.5 - 0.5 * std::cos(kTau * sweeps * t / total);
        // The frequency changes with every sample, so phase has to be accumulated; multiplying the
        // current frequency by t would give the wrong pitch.
        phase += base * (1.0 + kSweep * sweep) / kSynthRate;
        const double p = kTau * phase;
        out[i] = static_cast<float>(std::sin(p) + std::sin(3.0 * p) / 3.0 + std::sin(5.0 * p) / 5.0);
    }
    Biquad lowPass = Biquad::lowPass(4000.0);
    filterAsLoop(out, lowPass);
    normalise(out, 0.8f);
    return finish(std::move(name), out);
}

std::unique_ptr<AudioClip> exhaustPop(std::string name, float centreHz, float seconds) {
    constexpr int kBursts = 3;
    constexpr double kDecay = 0.025; // s for a burst to fall by e
    const size_t n = frameCount(seconds);
    const double total = static_cast<double>(n) / kSynthRate;
    Noise noise(0x5eedu);
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kSynthRate;
        // Time since the current burst began. A 0.3 s clip restarts the decay every 0.1 s, by when
        // a burst has fallen to e^-4, about 0.018.
        const double local = std::fmod(t, total / kBursts);
        out[i] = static_cast<float>(noise.next() * std::exp(-local / kDecay));
    }
    Biquad band = Biquad::bandPass(std::clamp(centreHz, 40.0f, 2000.0f), 0.9);
    for (float& s : out) s = static_cast<float>(band.step(s));
    normalise(out, 0.9f);
    return finish(std::move(name), out);
}

// A frequency of zero or less selects the generator's default. Names must match exactly, including
// case.
std::unique_ptr<AudioClip> generate(const std::string& generator, std::string name, float frequency, float seconds) {
    if (generator == "engine") return engineNote(std::move(name), frequency > 0 ? frequency : 40.0f, true, seconds);
    if (generator == "engineOff") return engineNote(std::move(name), frequency > 0 ? frequency : 40.0f, false, seconds);
    if (generator == "tyre") return tyreNoise(std::move(name), frequency > 0 ? frequency : 1400.0f, seconds);
    if (generator == "horn") return horn(std::move(name), frequency > 0 ? frequency : 420.0f, seconds);
    if (generator == "siren") return siren(std::move(name), frequency > 0 ? frequency : 650.0f, seconds);
    if (generator == "pop") return exhaustPop(std::move(name), frequency > 0 ? frequency : 180.0f, seconds);
    return nullptr;
}

} // namespace platform::audio
