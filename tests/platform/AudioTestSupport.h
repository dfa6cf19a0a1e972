#pragma once
// Loopback rendering for the audio tests: a fresh runtime and a loopback
// device per test, test tones, and measurements of what was mixed.

#include "TestRuntime.h"

#include "platform/audio/Audio.h"
#include "platform/core/Object.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

constexpr int kAudioRate = 48000; // Hz

// One channel's figures over a rendered block.
struct ChannelStats {
    double rms = 0.0;
    int zeroCrossings = 0; // sign changes
};

struct Mix {
    std::vector<float> samples; // interleaved L, R
    ChannelStats left, right;
};

inline ChannelStats channelStats(const std::vector<float>& interleaved, int channel) {
    ChannelStats s;
    double sum = 0.0;
    const size_t frames = interleaved.size() / 2;
    float previous = 0.0f;
    for (size_t i = 0; i < frames; ++i) {
        const float v = interleaved[2 * i + channel];
        sum += static_cast<double>(v) * v;
        if (i > 0 && ((previous < 0.0f && v >= 0.0f) || (previous >= 0.0f && v < 0.0f))) ++s.zeroCrossings;
        previous = v;
    }
    s.rms = frames ? std::sqrt(sum / static_cast<double>(frames)) : 0.0;
    return s;
}

// RMS amplitude of the component at hz in one channel (a Goertzel filter):
// tells apart tones mixed together.
inline double toneLevel(const std::vector<float>& interleaved, int channel, float hz, int rate = kAudioRate) {
    const size_t frames = interleaved.size() / 2;
    if (frames == 0) return 0.0;
    const double w = 2.0 * M_PI * hz / rate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double s0 = interleaved[2 * i + channel] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return std::sqrt(std::max(power, 0.0)) * std::sqrt(2.0) / static_cast<double>(frames);
}

// Mono samples of a sine, a whole number of cycles long so it loops cleanly.
inline std::vector<float> sineSamples(float hz, float seconds, float amplitude = 0.5f, int rate = kAudioRate) {
    const size_t n = static_cast<size_t>(seconds * static_cast<float>(rate));
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
    return out;
}

inline std::unique_ptr<platform::AudioClip> sineClip(float hz, float seconds = 1.0f) {
    return platform::AudioClip::create("sine" + std::to_string(static_cast<int>(hz)), sineSamples(hz, seconds), 1,
                                       kAudioRate);
}

class AudioTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        engine().setListenerVolume(1.0f);
        engine().setListenerPaused(false);
        engine().setMaxVoices(128);
        ASSERT_TRUE(engine().openLoopback(kAudioRate));
    }
    void TearDown() override {
        RuntimeTest::TearDown();
        engine().setListenerPaused(false);
        engine().setListenerVolume(1.0f);
        engine().setMaxVoices(128);
        engine().close();
    }
    static platform::AudioEngine& engine() { return platform::AudioEngine::instance(); }

    // A looping source on a new object at a world position.
    platform::AudioSource* addSource(platform::AudioClip& clip, const platform::Vec3& position = {},
                                     float spatialBlend = 0.0f) {
        platform::Object* o = runtime->createObject("Source");
        o->setPosition(position);
        auto* s = o->addComponent<platform::AudioSource>();
        s->clip = &clip;
        s->loop = true;
        s->spatialBlend = spatialBlend;
        return s;
    }
    platform::AudioListener* addListener(const platform::Vec3& position = {},
                                         const platform::Quat& rotation = platform::Quat::identity()) {
        platform::Object* o = runtime->createObject("Camera");
        o->setPositionAndRotation(position, rotation);
        return o->addComponent<platform::AudioListener>();
    }

    // One engine frame, then a settled block: the device ramps gain changes
    // over its first samples, so those are mixed and dropped.
    Mix mix(int frames = 9600, float frameSeconds = 1.0f / 60.0f) {
        engine().update(frameSeconds);
        engine().render(2048);
        Mix m;
        m.samples = engine().render(frames);
        m.left = channelStats(m.samples, 0);
        m.right = channelStats(m.samples, 1);
        return m;
    }
};

} // namespace testing_support
