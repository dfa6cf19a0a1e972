// Voices: sounds too quiet to hear, or outranked while every device voice
// is taken, play on silently, hold no device source, and are heard again
// from their place in the clip.

#include "AudioTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;
using testing_support::AudioTest;
using testing_support::channelStats;
using testing_support::kAudioRate;
using testing_support::sineClip;
using testing_support::sineSamples;
using testing_support::toneLevel;

namespace {

// A 1 s loop: 300 Hz for its first half, 1200 Hz for its second, so the
// place it is heard from shows in the mix.
std::unique_ptr<AudioClip> twoHalvesClip() {
    std::vector<float> samples = sineSamples(300.0f, 0.5f);
    const std::vector<float> high = sineSamples(1200.0f, 0.5f);
    samples.insert(samples.end(), high.begin(), high.end());
    return AudioClip::create("two halves", samples, 1, kAudioRate);
}

// Zero crossings per second of the left channel over the next frames.
double crossingRate(int frames) {
    return channelStats(AudioEngine::instance().render(frames), 0).zeroCrossings * kAudioRate /
           static_cast<double>(frames);
}

TEST_F(AudioTest, ASilentLoopGivesUpItsVoiceAndIsHeardAgainAtItsPlace) {
    auto clip = twoHalvesClip();
    AudioSource* source = addSource(*clip);
    source->play();
    engine().update(0.0f);
    engine().render(4800); // 0.1 s in, on the device
    source->volume = 0.0f;
    source->pitch = 0.5f;
    engine().update(0.0f);
    EXPECT_EQ(engine().activeVoiceCount(), 0);
    EXPECT_FALSE(source->isHeard());
    EXPECT_TRUE(source->isPlaying()); // scripts see it play on
    EXPECT_NEAR(source->time(), 0.1f, 0.002f);

    // 3.2 s at half speed: 1.6 s of clip, round the loop to 0.7 s.
    for (int frame = 0; frame < 64; ++frame) engine().update(0.05f);
    EXPECT_EQ(engine().activeVoiceCount(), 0);
    EXPECT_NEAR(source->time(), 0.7f, 0.002f);

    source->volume = 1.0f;
    source->pitch = 1.0f;
    engine().update(0.0f);
    EXPECT_TRUE(source->isHeard());
    EXPECT_EQ(engine().activeVoiceCount(), 1);
    EXPECT_NEAR(source->time(), 0.7f, 0.002f);
    // Heard from there: the second half's tone, not the start's.
    EXPECT_NEAR(crossingRate(4800), 2 * 1200.0, 2 * 1200.0 * 0.03);
}

TEST_F(AudioTest, ASilencedOneShotStillEndsOnTime) {
    auto shot = sineClip(440.0f, 0.2f);
    AudioSource* source = addSource(*shot);
    source->loop = false;
    source->volume = 0.0f;
    source->play();
    EXPECT_EQ(engine().activeVoiceCount(), 0);
    for (int frame = 0; frame < 3; ++frame) engine().update(0.05f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(engine().playingVoiceCount(), 1);
    engine().update(0.06f); // 0.21 s
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(engine().playingVoiceCount(), 0);
}

// Everything that makes a sound inaudible at the listener frees its voice;
// undoing it brings the sound back.
struct InaudibleCase {
    const char* name;
    void (*silence)(AudioSource&, AudioMixerGroup&);
    void (*restore)(AudioSource&, AudioMixerGroup&);
};

class AudioInaudibleTest : public AudioTest, public ::testing::WithParamInterface<InaudibleCase> {};

TEST_P(AudioInaudibleTest, AnInaudibleSoundHoldsNoVoice) {
    addListener();
    AudioMixer mixer;
    AudioMixerGroup& group = mixer.addGroup("Cars");
    auto clip = sineClip(440.0f);
    AudioSource* source = addSource(*clip, {0, 0, 5}, 1.0f);
    source->outputAudioMixerGroup = &group;
    source->rolloffMode = AudioRolloffMode::Linear;
    source->minDistance = 1.0f;
    source->maxDistance = 50.0f;
    source->play();
    const double heard = mix().left.rms;
    ASSERT_GT(heard, 0.05);
    ASSERT_EQ(engine().activeVoiceCount(), 1);

    GetParam().silence(*source, group);
    EXPECT_LT(mix().left.rms, 1e-6);
    EXPECT_EQ(engine().activeVoiceCount(), 0);
    EXPECT_TRUE(source->isPlaying());

    GetParam().restore(*source, group);
    EXPECT_NEAR(mix().left.rms, heard, 0.05 * heard);
    EXPECT_EQ(engine().activeVoiceCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AudioInaudibleTest,
    ::testing::Values(
        InaudibleCase{"VolumeZero", [](AudioSource& s, AudioMixerGroup&) { s.volume = 0.0f; },
                      [](AudioSource& s, AudioMixerGroup&) { s.volume = 1.0f; }},
        InaudibleCase{"Muted", [](AudioSource& s, AudioMixerGroup&) { s.mute = true; },
                      [](AudioSource& s, AudioMixerGroup&) { s.mute = false; }},
        InaudibleCase{"GroupVolumeZero", [](AudioSource&, AudioMixerGroup& g) { g.volume = 0.0f; },
                      [](AudioSource&, AudioMixerGroup& g) { g.volume = 1.0f; }},
        InaudibleCase{"ListenerVolumeZero", [](AudioSource&, AudioMixerGroup&) { AudioListener::setVolume(0.0f); },
                      [](AudioSource&, AudioMixerGroup&) { AudioListener::setVolume(1.0f); }},
        InaudibleCase{"BeyondALinearRolloffsMaxDistance",
                      [](AudioSource& s, AudioMixerGroup&) { s.object().setPosition({0, 0, 60}); },
                      [](AudioSource& s, AudioMixerGroup&) { s.object().setPosition({0, 0, 5}); }},
        // Under -60 dB even with the margin a voice already heard keeps.
        InaudibleCase{"BelowTheAudibleFloor", [](AudioSource& s, AudioMixerGroup&) { s.volume = 0.0006f; },
                      [](AudioSource& s, AudioMixerGroup&) { s.volume = 1.0f; }}),
    [](const auto& info) { return std::string(info.param.name); });

// Four loops on distinct tones, two device voices: the most important and
// then the loudest are heard, the others play on silently.
TEST_F(AudioTest, WithMoreAudibleSoundsThanVoicesTheImportantAndLoudestAreHeard) {
    engine().setMaxVoices(2);
    struct Tone {
        float hz, volume;
        int priority;
        bool heard;
    };
    const Tone tones[] = {{300, 0.6f, 128, true}, {500, 0.2f, 128, false}, {900, 0.4f, 128, false},
                          {1500, 0.1f, 64, true}};
    std::vector<std::unique_ptr<AudioClip>> clips;
    std::vector<AudioSource*> sources;
    for (const Tone& t : tones) {
        clips.push_back(sineClip(t.hz));
        AudioSource* s = addSource(*clips.back());
        s->volume = t.volume;
        s->priority = t.priority;
        s->play();
        sources.push_back(s);
    }
    const testing_support::Mix m = mix();
    EXPECT_EQ(engine().activeVoiceCount(), 2);
    EXPECT_EQ(engine().playingVoiceCount(), 4);
    for (size_t i = 0; i < sources.size(); ++i) {
        SCOPED_TRACE(std::to_string(tones[i].hz) + " Hz");
        EXPECT_EQ(sources[i]->isHeard(), tones[i].heard);
        EXPECT_TRUE(sources[i]->isPlaying());
        const double level = toneLevel(m.samples, 0, tones[i].hz);
        if (tones[i].heard)
            EXPECT_GT(level, 0.1 * tones[i].volume);
        else
            EXPECT_LT(level, 0.002);
    }
}

// A voice already heard keeps it until another is clearly louder (3 dB),
// so two sounds of about one loudness do not swap it frame by frame.
TEST_F(AudioTest, AHeardVoiceIsTakenOnlyByAClearlyLouderSound) {
    engine().setMaxVoices(1);
    auto low = sineClip(300.0f);
    auto high = sineClip(1200.0f);
    AudioSource* first = addSource(*low);
    AudioSource* second = addSource(*high);
    first->volume = 0.5f;
    second->volume = 0.3f;
    first->play();
    second->play();
    mix(480);
    ASSERT_TRUE(first->isHeard());
    struct Step {
        float second;
        bool secondHeard;
    };
    // 0.6 is 1.6 dB over 0.5; 0.8 is 4.1 dB over it; then back under the
    // new holder by less than the margin, and clearly under it.
    for (const Step step : {Step{0.6f, false}, Step{0.68f, false}, Step{0.8f, true}, Step{0.45f, true},
                            Step{0.3f, false}}) {
        second->volume = step.second;
        for (int frame = 0; frame < 3; ++frame) mix(480);
        EXPECT_EQ(second->isHeard(), step.secondHeard) << "second at " << step.second;
        EXPECT_NE(first->isHeard(), second->isHeard());
    }
}

// An outranked loop is not restarted but heard on from where it would be.
TEST_F(AudioTest, AnOutrankedLoopPlaysOnAndIsHeardOnceAVoiceIsFree) {
    engine().setMaxVoices(1);
    auto loopClip = twoHalvesClip();
    auto crashClip = sineClip(2000.0f, 0.65f);
    AudioSource* loop = addSource(*loopClip);
    AudioSource* crash = addSource(*crashClip);
    crash->loop = false;
    crash->priority = 0;
    loop->play();
    engine().update(0.0f);
    crash->play(); // no voice is free: it takes the loop's in the frame's choice
    EXPECT_FALSE(crash->isHeard());
    engine().update(0.0f);
    EXPECT_TRUE(crash->isHeard());
    EXPECT_FALSE(loop->isHeard());
    EXPECT_TRUE(loop->isPlaying());
    EXPECT_NEAR(crossingRate(4800), 2 * 2000.0, 2 * 2000.0 * 0.03);
    for (int frame = 0; frame < 6; ++frame) {
        engine().update(0.1f);
        EXPECT_FALSE(loop->isHeard());
        engine().render(4800);
    }
    // 0.7 s rendered: the crash has ended; the loop went on silently meanwhile.
    engine().update(0.1f);
    EXPECT_FALSE(crash->isPlaying());
    EXPECT_TRUE(loop->isHeard());
    EXPECT_NEAR(loop->time(), 0.7f, 0.002f);
    EXPECT_NEAR(crossingRate(4800), 2 * 1200.0, 2 * 1200.0 * 0.03);

    loop->stop(); // a stopped loop does not come back
    mix();
    EXPECT_FALSE(loop->isPlaying());
    EXPECT_EQ(engine().playingVoiceCount(), 0);
}

TEST_F(AudioTest, ListenerPauseHoldsSilentVoicesWhereTheyAre) {
    auto clip = twoHalvesClip();
    AudioSource* source = addSource(*clip);
    source->volume = 0.0f;
    source->play();
    engine().update(0.2f);
    AudioListener::setPaused(true);
    for (int frame = 0; frame < 5; ++frame) engine().update(0.1f);
    EXPECT_NEAR(source->time(), 0.2f, 0.002f);
    source->volume = 1.0f;
    engine().update(0.0f);
    EXPECT_FALSE(source->isHeard()); // nothing is heard while paused
    AudioListener::setPaused(false);
    engine().update(0.0f);
    EXPECT_TRUE(source->isHeard());
    EXPECT_NEAR(source->time(), 0.2f, 0.002f);
}

} // namespace
