// Sources, the listener and mixer groups, heard through the loopback device.

#include "AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace platform;
using testing_support::AudioTest;
using testing_support::Mix;
using testing_support::sineClip;

namespace {

// Adds both channels, so the result does not depend on how a sound is shared out between left and
// right.
double power(const Mix& m) { return m.left.rms * m.left.rms + m.right.rms * m.right.rms; }

// Later mixes go on from where the last one stopped. Each new setting is compared with the first
// mix, as a ratio, so the device's absolute level does not matter.
TEST_F(AudioTest, VolumeScalesTheAmplitude) {
    auto clip = sineClip(440.0f);
    AudioSource* source = addSource(*clip);
    source->play();
    const Mix full = mix();
    // Shows that there is sound at all; with silence the ratios below would divide by zero.
    ASSERT_GT(full.left.rms, 0.05);
    source->volume = 0.5f;
    const Mix half = mix();
    EXPECT_NEAR(half.left.rms / full.left.rms, 0.5, 0.01);
    EXPECT_NEAR(half.right.rms / full.right.rms, 0.5, 0.01);
    // Mute silences the source while its volume stays at 0.5.
    source->mute = true;
    EXPECT_LT(mix().left.rms, 1e-6);
}

// Changes too small to hear are held back, but they add up: a fade made of
// tiny per-frame steps still arrives whole, and silence is exact.
TEST_F(AudioTest, ASlowFadeOfInaudibleStepsStillArrives) {
    auto clip = sineClip(440.0f);
    AudioSource* source = addSource(*clip);
    source->play();
    const Mix full = mix();
    ASSERT_GT(full.left.rms, 0.05);
    // 350 steps of 0.998 leave 0.998^350, about 0.496. If each small step were compared with the
    // previous frame instead of the last gain sent, none would ever be sent and the level would
    // stay at 1.
    for (int frame = 0; frame < 350; ++frame) {
        source->volume *= 0.998f; // far below the smallest step sent
        // The engine is updated after each step without rendering, so it sees every small change
        // on its own.
        engine().update(1.0f / 60.0f);
    }
    // Read back from the source, so the rounding of 350 multiplications is already included.
    const double expected = source->volume; // about 0.5
    EXPECT_NEAR(mix().left.rms / full.left.rms, expected, 0.015);
    // A fade to zero must arrive fully: a remainder held back as too small would leave a faint
    // sound.
    source->volume = 0.0f;
    EXPECT_LT(mix().left.rms, 1e-6);
}

TEST_F(AudioTest, VolumeOutsideZeroToOneIsClamped) {
    auto clip = sineClip(440.0f);
    AudioSource* source = addSource(*clip);
    source->play();
    // The device caps a gain at 1 itself: below a quiet listener an unclamped volume would show.
    AudioListener::setVolume(0.25f);
    const Mix full = mix();
    ASSERT_GT(full.left.rms, 0.01);
    struct Case {
        float volume;
        double ratio; // of the amplitude at volume 1
    };
    // With the listener at 0.25 an unclamped volume of 4 would reach a gain of 1.0, a ratio of 4,
    // and 1.5 would reach 0.375, a ratio of 1.5. Both must give 1. A negative volume counts as
    // silence and does not invert the wave.
    for (const Case c : {Case{4.0f, 1.0}, Case{1.5f, 1.0}, Case{-2.0f, 0.0}, Case{0.5f, 0.5}}) {
        source->volume = c.volume;
        EXPECT_NEAR(mix().left.rms / full.left.rms, c.ratio, 0.02) << "volume " << c.volume;
    }
    // The listener volume is static and not tied to this source, so it is set back to full.
    AudioListener::setVolume(1.0f);
}

TEST_F(AudioTest, PitchScalesTheFrequency) {
    auto clip = sineClip(300.0f);
    AudioSource* source = addSource(*clip);
    source->play();
    // Each mix renders the same number of frames, so the count of zero crossings grows in step
    // with the frequency.
    const int base = mix().left.zeroCrossings;
    // With more than 100 crossings, one more or less at the edge of the mix moves the ratios below
    // by less than 0.01.
    ASSERT_GT(base, 100);
    source->pitch = 2.0f;
    EXPECT_NEAR(static_cast<double>(mix().left.zeroCrossings) / base, 2.0, 0.02);
    source->pitch = 0.5f;
    EXPECT_NEAR(static_cast<double>(mix().left.zeroCrossings) / base, 0.5, 0.02);
}

// A source and a listener turned about the vertical axis, with the side on which the sound must be
// heard.
struct SideCase {
    const char* name;
    Vec3 source;         // world position
    float listenerYaw;   // degrees about y
    bool expectRight;
};

class AudioSideTest : public AudioTest, public ::testing::WithParamInterface<SideCase> {};

// The listener stays at the origin, so only its turn and the source's position decide the side.
TEST_P(AudioSideTest, PositionalSourcePlaysOnItsSide) {
    const SideCase& c = GetParam();
    addListener(Vec3::zero(), Quat::euler({0.0f, c.listenerYaw, 0.0f}));
    auto clip = sineClip(440.0f);
    // The last argument is the spatial blend; 1 makes the source fully positional.
    addSource(*clip, c.source, 1.0f)->play();
    const Mix m = mix();
    // Names the channels by the expected side, so the same two checks serve both directions.
    const double near = c.expectRight ? m.right.rms : m.left.rms;
    const double far = c.expectRight ? m.left.rms : m.right.rms;
    EXPECT_GT(near, 0.05);
    // A tenth of the amplitude is 20 dB less, which a plain swap of channels or a centred sound
    // would fail.
    EXPECT_LT(far, 0.1 * near);
}

// An unturned listener faces +z and has +x on its right; a yaw of 90 degrees turns it toward +x.
// The turned cases fail if the listener's rotation is ignored or applied the wrong way round.
INSTANTIATE_TEST_SUITE_P(Sides, AudioSideTest,
                         ::testing::Values(SideCase{"RightOfListener", {3, 0, 0}, 0.0f, true},
                                           SideCase{"LeftOfListener", {-3, 0, 0}, 0.0f, false},
                                           // Turned to face -z, the listener has +x on its left.
                                           SideCase{"RightBehindATurnedListener", {3, 0, 0}, 180.0f, false},
                                           // Facing +x, a source at +z is on the left.
                                           SideCase{"AheadOfAListenerFacingRight", {0, 0, 3}, 90.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioTest, FlatSourceIgnoresPositionAndDistance) {
    addListener();
    auto clip = sineClip(440.0f);
    // A spatial blend of 0 makes the source flat.
    AudioSource* source = addSource(*clip, {0, 0, 1}, 0.0f);
    source->play();
    const Mix close = mix();
    // 200 m to the right: a positional source would now be much weaker and almost entirely in the
    // right channel.
    source->object().setPosition({200, 0, 0});
    const Mix far = mix();
    EXPECT_NEAR(far.left.rms, far.right.rms, 0.01 * far.right.rms);
    // Compares the power of both channels together, so a drop in level shows even when left and
    // right stay equal.
    EXPECT_NEAR(power(far), power(close), 0.02 * power(close));
}

TEST_F(AudioTest, SpatialBlendWidensAPointSourceToAnEvenOne) {
    addListener();
    auto clip = sineClip(440.0f);
    // Off to the right, so that the left channel starts almost silent and has room to rise as the
    // blend falls.
    AudioSource* source = addSource(*clip, {3, 0, 0}, 1.0f);
    source->play();
    // Below any possible ratio, so the first step passes; after that the left share must grow by
    // at least 0.05 each time.
    double previous = -1.0;
    for (float blend : {1.0f, 0.75f, 0.5f, 0.25f, 0.0f}) {
        source->spatialBlend = blend;
        const Mix m = mix();
        const double leftOverRight = m.left.rms / m.right.rms;
        EXPECT_GT(leftOverRight, previous + 0.05) << "blend " << blend;
        previous = leftOverRight;
    }
    EXPECT_NEAR(previous, 1.0, 0.01); // flat: even on both sides
}

// A source moved from minDistance to distance, with the gain expected there.
struct RolloffCase {
    const char* name;
    AudioRolloffMode mode;
    float minDistance, maxDistance, distance; // m
    double gain;                              // relative to the gain at minDistance
};

class AudioRolloffTest : public AudioTest, public ::testing::WithParamInterface<RolloffCase> {};

// Checks the rolloff twice: as heard through the device and as computed by distanceAttenuation, so
// the two cannot drift apart.
TEST_P(AudioRolloffTest, DistanceAttenuationFollowsTheRolloff) {
    const RolloffCase& c = GetParam();
    addListener();
    auto clip = sineClip(440.0f);
    // Starts at minDistance, where the attenuation is 1, so the first mix serves as the reference.
    AudioSource* source = addSource(*clip, {0, 0, c.minDistance}, 1.0f);
    source->rolloffMode = c.mode;
    source->minDistance = c.minDistance;
    source->maxDistance = c.maxDistance;
    source->play();
    // The root of the power is an amplitude, the quantity that the gains in the table scale.
    const double reference = std::sqrt(power(mix()));
    source->object().setPosition({0, 0, c.distance});
    const double heard = std::sqrt(power(mix()));
    // The fixed part leaves room when the expected gain is 0; the other part grows with the level.
    // For a gain of 0.5 the tolerance is 0.015.
    EXPECT_NEAR(heard / reference, c.gain, 0.01 + 0.01 * c.gain);
    EXPECT_NEAR(audio::distanceAttenuation(c.mode, c.minDistance, c.maxDistance, c.distance), c.gain, 1e-5);
}

// Logarithmic gain is minDistance / distance: 2 / 4 = 0.5 and 2 / 10 = 0.2. It is 1 inside the
// minimum and stops falling at the maximum, so at 80 m with a maximum of 20 it stays at 2 / 20 =
// 0.1. Linear gain is (max - distance) / (max - min): (11 - 6) / (11 - 1) = 0.5, and 0 beyond the
// maximum.
INSTANTIATE_TEST_SUITE_P(
    Rolloff, AudioRolloffTest,
    ::testing::Values(RolloffCase{"LogInsideMin", AudioRolloffMode::Logarithmic, 2, 100, 1, 1.0},
                      RolloffCase{"LogTwiceMin", AudioRolloffMode::Logarithmic, 2, 100, 4, 0.5},
                      RolloffCase{"LogFiveTimesMin", AudioRolloffMode::Logarithmic, 2, 100, 10, 0.2},
                      RolloffCase{"LogBeyondMaxHolds", AudioRolloffMode::Logarithmic, 2, 20, 80, 0.1},
                      RolloffCase{"LinearHalfway", AudioRolloffMode::Linear, 1, 11, 6, 0.5},
                      RolloffCase{"LinearSilentAtMax", AudioRolloffMode::Linear, 1, 11, 30, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The two sources sit on opposite sides, so each channel of one mix shows what happened to one of
// them.
TEST_F(AudioTest, ListenerPauseSilencesAllButSourcesThatIgnoreIt) {
    auto low = sineClip(300.0f);
    auto high = sineClip(1200.0f);
    addListener();
    AudioSource* game = addSource(*low, {2, 0, 0}, 1.0f);   // right
    AudioSource* menu = addSource(*high, {-2, 0, 0}, 1.0f); // left
    menu->ignoreListenerPause = true;
    game->play();
    menu->play();
    const Mix before = mix();
    ASSERT_GT(before.right.rms, 0.05);

    AudioListener::setPaused(true);
    const Mix paused = mix();
    EXPECT_LT(paused.right.rms, 1e-4);
    EXPECT_NEAR(paused.left.rms, before.left.rms, 0.05 * before.left.rms);
    EXPECT_TRUE(game->isPlaying()); // held, not ended: scripts must not restart it

    AudioListener::setPaused(false);
    // The sound must come back at its old level without another play().
    EXPECT_NEAR(mix().right.rms, before.right.rms, 0.05 * before.right.rms);
}

// A source started during the pause counts as playing but is held silent, and it begins when the
// pause ends without a second play().
TEST_F(AudioTest, ListenerPauseGivesSilenceAndHoldsSoundsStartedDuringIt) {
    auto clip = sineClip(440.0f);
    AudioSource* source = addSource(*clip);
    AudioListener::setPaused(true);
    source->play();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_LT(mix().left.rms, 1e-6);
    AudioListener::setPaused(false);
    EXPECT_GT(mix().left.rms, 0.05);
}

// Uses the same clip on both sides and tells the sources apart by channel only.
TEST_F(AudioTest, ListenerVolumeScalesAllButSourcesThatIgnoreIt) {
    auto clip = sineClip(440.0f);
    addListener();
    AudioSource* right = addSource(*clip, {2, 0, 0}, 1.0f);
    AudioSource* left = addSource(*clip, {-2, 0, 0}, 1.0f);
    left->ignoreListenerVolume = true;
    right->play();
    left->play();
    const Mix before = mix();
    AudioListener::setVolume(0.3f);
    const Mix after = mix();
    // The right source follows the listener volume down to 0.3, while the left one keeps its
    // level.
    EXPECT_NEAR(after.right.rms / before.right.rms, 0.3, 0.01);
    EXPECT_NEAR(after.left.rms / before.left.rms, 1.0, 0.01);
}

// Builds Master > Cars > Engines and routes only the right source through Engines; the left source
// has no group and serves as the control.
TEST_F(AudioTest, MixerGroupVolumeScalesOnlyItsSources) {
    AudioMixer mixer;
    AudioMixerGroup& cars = mixer.addGroup("Cars");
    AudioMixerGroup& engines = mixer.addGroup("Engines", &cars);
    auto clip = sineClip(440.0f);
    addListener();
    AudioSource* inGroup = addSource(*clip, {2, 0, 0}, 1.0f); // right
    AudioSource* direct = addSource(*clip, {-2, 0, 0}, 1.0f); // left
    // The group is set before play(), so the first mix already runs through it, with the groups
    // still at their starting volume.
    inGroup->outputAudioMixerGroup = &engines;
    inGroup->play();
    direct->play();
    const Mix before = mix();

    engines.volume = 0.5f;
    cars.volume = 0.5f; // a parent bus scales its children's sources too
    const Mix after = mix();
    // The volumes along the chain multiply: 0.5 * 0.5 = 0.25.
    EXPECT_NEAR(after.right.rms / before.right.rms, 0.25, 0.01);
    EXPECT_NEAR(after.left.rms / before.left.rms, 1.0, 0.01);

    // The master group lies above all groups of its mixer, so zero there silences the source two
    // levels down.
    mixer.master().volume = 0.0f;
    EXPECT_LT(mix().right.rms, 1e-4);
}

// A pure tone sent through a group with one filter set and the other left open. The ratios are the
// bounds for what remains of the tone.
struct FilterCase {
    const char* name;
    float toneHz;
    float lowpass, highpass; // Hz
    double minRatio, maxRatio; // filtered / unfiltered RMS
};

class AudioFilterTest : public AudioTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(AudioFilterTest, GroupFiltersCutTheirBand) {
    // Group filters need the device's effects extension, which not every device offers. Without it
    // the test is skipped and does not fail.
    if (!engine().filtersAvailable()) GTEST_SKIP() << "the device has no effects extension";
    const FilterCase& c = GetParam();
    AudioMixer mixer;
    AudioMixerGroup& group = mixer.addGroup("Muffled");
    auto clip = sineClip(c.toneHz);
    AudioSource* source = addSource(*clip);
    source->outputAudioMixerGroup = &group;
    source->play();
    // Measured through the same group before any cutoff is set, so the ratio shows only the effect
    // of the filters.
    const double open = mix().left.rms;
    // The cutoffs change while the source plays and must reach the running voice by the next mix.
    group.lowpassCutoff = c.lowpass;
    group.highpassCutoff = c.highpass;
    const double ratio = mix().left.rms / open;
    EXPECT_GE(ratio, c.minRatio);
    EXPECT_LE(ratio, c.maxRatio);
}

// Each filter is tried with a tone well inside the band it cuts and one well inside the band it
// keeps, since near the cutoff the loss is gradual. The upper bound of 1.01 allows for measuring
// error, not for a boost.
INSTANTIATE_TEST_SUITE_P(Filters, AudioFilterTest,
                         ::testing::Values(FilterCase{"LowpassCutsHighTone", 12000, 1000, kNoHighpass, 0.0, 0.4},
                                           FilterCase{"LowpassKeepsLowTone", 200, 1000, kNoHighpass, 0.9, 1.01},
                                           FilterCase{"HighpassCutsLowTone", 60, kNoLowpass, 2000, 0.0, 0.4},
                                           FilterCase{"HighpassKeepsHighTone", 8000, kNoLowpass, 2000, 0.9, 1.01}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioTest, ObjectFiltersAddToTheGroupsAndFollowTheirEnabledState) {
    if (!engine().filtersAvailable()) GTEST_SKIP() << "the device has no effects extension";
    AudioMixer mixer;
    // This group sets no filter of its own, so any loss of level must come from the component
    // added below.
    AudioMixerGroup& group = mixer.addGroup("Open");
    auto high = sineClip(12000.0f);
    AudioSource* source = addSource(*high);
    source->outputAudioMixerGroup = &group;
    source->play();
    const double open = mix().left.rms;
    // Added while the source is already playing: the engine has to pick up new filters on a
    // running voice.
    auto* filter = source->object().addComponent<AudioLowPassFilter>();
    filter->cutoffFrequency = 1000.0f;
    EXPECT_LT(mix().left.rms, 0.4 * open);
    // Disabling must open the filter again without removing the component or restarting the sound.
    filter->setEnabled(false);
    EXPECT_NEAR(mix().left.rms, open, 0.01 * open);
}

// Velocity is not set anywhere; it follows from how far the object moved since the last frame and
// from the frame time given to mix().
TEST_F(AudioTest, DopplerRaisesThePitchOfAnApproachingSource) {
    addListener();
    auto clip = sineClip(300.0f);
    AudioSource* source = addSource(*clip, {0, 0, 40}, 1.0f);
    source->minDistance = 100.0f; // keep the level steady while it moves
    source->play();
    // 9600 frames are 0.2 s of sound, so 300 Hz gives about 120 crossings. The frame time of 0.1 s
    // is separate and only sets the speed.
    const int still = mix(9600, 0.1f).left.zeroCrossings;
    // 34.33 m/s toward the listener, a tenth of the speed of sound: f' = f / 0.9.
    source->object().setPosition({0, 0, 40 - 3.433f});
    // Moving 3.433 m in 0.1 s gives 34.33 m/s. The tone rises to 300 / 0.9, about 333 Hz, or some
    // 133 crossings against 120.
    const int approaching = mix(9600, 0.1f).left.zeroCrossings;
    EXPECT_NEAR(static_cast<double>(approaching) / still, 1.0 / 0.9, 0.02);
    // The source moves on by the same distance, so its speed is unchanged and only the Doppler
    // level can bring the pitch back.
    source->dopplerLevel = 0.0f;
    source->object().setPosition({0, 0, 40 - 2 * 3.433f});
    EXPECT_NEAR(static_cast<double>(mix(9600, 0.1f).left.zeroCrossings) / still, 1.0, 0.01);
}

// A silent source's pose is not followed frame by frame, yet the frame it is
// turned up it must already sound its motion, and sound from where the clip
// has got to at the pitch it was given while silent.
TEST_F(AudioTest, ASourceTurnedUpWhileMovingSoundsItsMotionAtOnce) {
    addListener();
    auto clip = sineClip(300.0f);
    AudioSource* source = addSource(*clip, {0, 0, 40}, 1.0f);
    source->minDistance = 100.0f; // keep the level steady while it moves
    source->play();
    const int still = mix(9600, 0.1f).left.zeroCrossings;
    source->volume = 0.0f;
    // Three silent frames at a constant speed, in which the position changes without being heard.
    for (int frame = 1; frame <= 3; ++frame) {
        source->object().setPosition({0, 0, 40 - frame * 3.433f}); // 34.33 m/s toward the listener
        EXPECT_LT(mix(2400, 0.1f).left.rms, 1e-6) << "frame " << frame;
    }
    source->volume = 1.0f;
    // One more step of the same size. If the speed were taken from the last position heard, four
    // steps in 0.1 s would give 137 m/s and a ratio of 1 / 0.6, about 1.67, instead of 1.11.
    source->object().setPosition({0, 0, 40 - 4 * 3.433f});
    const int approaching = mix(9600, 0.1f).left.zeroCrossings;
    EXPECT_NEAR(static_cast<double>(approaching) / still, 1.0 / 0.9, 0.02);
}

// Walks one source through its states in order; each step relies on the state left by the one
// before.
TEST_F(AudioTest, PlaybackStateFollowsPlayPauseStopAndTheClipsEnd) {
    auto shortClip = sineClip(440.0f, 0.1f);
    AudioSource* source = addSource(*shortClip);
    source->loop = false;
    EXPECT_FALSE(source->isPlaying());
    source->play();
    EXPECT_TRUE(source->isPlaying());
    source->pause();
    // A paused source does not count as playing, unlike one held by the listener's pause.
    EXPECT_FALSE(source->isPlaying());
    EXPECT_LT(mix(2400).left.rms, 1e-6);
    source->unPause();
    EXPECT_TRUE(source->isPlaying());
    mix(9600); // 0.2 s: past the clip's end
    // The engine notices an ended clip in its update and not while rendering, so one more update
    // is needed before the state is read.
    engine().update(0.0f);
    EXPECT_FALSE(source->isPlaying());
    // An ended sound must give its voice back, or voices would run out over time.
    EXPECT_EQ(engine().activeVoiceCount(), 0);

    source->play();
    // stop() takes effect at once: the voice is free without an update in between.
    source->stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(engine().activeVoiceCount(), 0);
}

// The device is not asked every frame whether a loop still plays: a loop
// must go on past its clip's end, and once it stops looping it must end
// there, free its voice and start again on play().
TEST_F(AudioTest, ALoopPlaysOnUntilItStopsLoopingThenEndsAndRestarts) {
    auto shortClip = sineClip(440.0f, 0.1f);
    AudioSource* source = addSource(*shortClip);
    source->play();
    // Several mixes, so that the engine updates after the clip's end and could wrongly take the
    // loop for finished.
    for (int i = 0; i < 3; ++i) mix(9600); // 0.6 s: six times the clip
    EXPECT_TRUE(source->isPlaying());
    EXPECT_GT(mix(2400).left.rms, 0.1);

    // Only changes the field; the running voice learns of it in the update of the next mix.
    source->loop = false;
    mix(9600); // tells the device, then past the clip's end
    engine().update(0.0f);
    EXPECT_FALSE(source->isPlaying());
    // Counts voices as well as reading the state, since a loop wrongly taken as still playing
    // would hold its voice for good.
    EXPECT_EQ(engine().activeVoiceCount(), 0);
    EXPECT_LT(mix(2400).left.rms, 1e-6);

    // The loop flag is still off, so this plays the clip once more from a new voice.
    source->play();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_GT(mix(2400).left.rms, 0.1);
}

TEST_F(AudioTest, DisablingStopsAndEnablingPlaysOnAwake) {
    auto clip = sineClip(440.0f);
    AudioSource* source = addSource(*clip);
    source->play();
    // Disabling stops the sound at once, with no engine update in between.
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    // The refusal leaves the source stopped, so the sound heard after enabling comes from
    // playOnAwake and not from this call.
    source->play(); // refused with a warning
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Source (AudioSource): cannot play a disabled audio source"));
    source->setEnabled(true); // playOnAwake is on by default
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioTest, OneShotsPlayOverTheClipAndEndByThemselves) {
    auto loopClip = sineClip(300.0f);
    // The shot lasts 0.05 s, which is 2400 frames; the lengths of the mixes below are chosen
    // around this.
    auto shot = sineClip(1000.0f, 0.05f);
    AudioSource* source = addSource(*loopClip);
    source->play();
    const double loopOnly = mix().left.rms;
    source->playOneShot(*shot, 1.0f);
    source->playOneShot(*shot, 0.5f);
    // Each one-shot takes a voice of its own beside the loop, even when both use the same clip: 1
    // + 2 = 3.
    EXPECT_EQ(engine().activeVoiceCount(), 3);
    // 1200 frames are half of the shot's length, so both shots sound throughout this mix.
    const Mix withShots = mix(1200);
    EXPECT_GT(withShots.left.rms, loopOnly * 1.2);
    mix(4800); // the one-shots are over
    // Lets the engine collect the ended one-shots. The loop's voice must remain, as the end of a
    // one-shot does not end the source's own clip.
    engine().update(0.0f);
    EXPECT_EQ(engine().activeVoiceCount(), 1);
    EXPECT_TRUE(source->isPlaying());
}

// The test owns the clip and the sources only refer to it, so the clip can go away while they
// play.
TEST_F(AudioTest, ADestroyedClipStopsItsSources) {
    auto clip = sineClip(440.0f);
    AudioSource* a = addSource(*clip);
    AudioSource* b = addSource(*clip);
    a->play();
    b->play();
    // Destroying the clip has to stop all its voices first, since the device must not keep reading
    // samples that are gone. The states are checked without an update in between.
    clip.reset();
    EXPECT_FALSE(a->isPlaying());
    EXPECT_FALSE(b->isPlaying());
    EXPECT_LT(mix().left.rms, 1e-6);
    a->play(); // the handle reads as missing
    EXPECT_FALSE(a->isPlaying());
}

TEST_F(AudioTest, ClipAtPointPlaysPositionedAndGoesAway) {
    addListener();
    auto clip = sineClip(440.0f, 0.1f);
    // The source sits on an object made for this one sound, which nobody else has to clean up.
    AudioSource* source = AudioSource::playClipAtPoint(*clip, {4, 0, 0}, 1.0f);
    ASSERT_NE(source, nullptr);
    // The raw source pointer must not be used once the object is gone, so a Ref is kept, which can
    // tell that its object is missing.
    Ref<Object> holder = &source->object();
    // 2400 frames are 0.05 s, half of the clip, so the sound is measured before it ends.
    const Mix m = mix(2400);
    EXPECT_GT(m.right.rms, 10 * m.left.rms);
    // Ten frames of 0.02 s are 0.2 s, past the end of the 0.1 s clip, with frames left over for
    // the object to be removed.
    frames(10, 0.02f);
    EXPECT_TRUE(holder.missing());
}

TEST_F(AudioTest, NullOutputAdvancesPlaybackSoClipsEnd) {
    // Replaces the loopback device the fixture started with, so nothing is rendered from here on.
    ASSERT_TRUE(engine().openNull());
    auto clip = sineClip(440.0f, 0.1f);
    AudioSource* source = addSource(*clip);
    source->loop = false;
    source->play();
    EXPECT_TRUE(source->isPlaying());
    // With no device pulling samples, the frame time alone moves the clip on: 8 * 0.02 = 0.16 s,
    // past its 0.1 s.
    for (int i = 0; i < 8; ++i) engine().update(0.02f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(engine().render(100).empty()); // nothing to read on the null output
}

TEST_F(AudioTest, FirstSoundOpensTheOutputTheEnvironmentAsksFor) {
    auto clip = sineClip(440.0f);
    AudioSource* source = addSource(*clip);
    ::setenv("DRIVEGAME_AUDIO", "null", 1);
    // The variable is read when an output is opened, so it has to be set before the next sound and
    // the current output closed.
    engine().close();
    source->play(); // opens the default output: here the null one
    EXPECT_EQ(engine().output(), AudioOutput::Null);
    EXPECT_TRUE(source->isPlaying());
    ::setenv("DRIVEGAME_AUDIO", "off", 1);
    // Opening again reads the new value, and the sound that was playing on the old output ends.
    EXPECT_EQ(engine().openDefault(), AudioOutput::Off);
    EXPECT_FALSE(source->isPlaying());
    ::unsetenv("DRIVEGAME_AUDIO");
}

TEST_F(AudioTest, DefaultOutputFallsBackToTheNullOutputWithoutASoundCard) {
    ::unsetenv("DRIVEGAME_AUDIO");
    // The result depends on the machine, so both outcomes are accepted.
    const AudioOutput output = engine().openDefault(); // plays nothing: a machine with a sound card stays quiet
    ASSERT_TRUE(output == AudioOutput::Device || output == AudioOutput::Null);
    // Ties the warning to the outcome in both directions: it must appear with the null output and
    // must not appear with a real device.
    EXPECT_EQ(log.contains(LogLevel::Warning, "Audio: no output device could be opened; sound goes to the null output"),
              output == AudioOutput::Null);
    // The null output needs a sample rate too, although nothing is heard.
    EXPECT_GT(engine().sampleRate(), 0);
}

TEST_F(AudioTest, WithoutADeviceEverythingIsASilentNoOp) {
    engine().turnOff();
    // Turning off twice must do no harm.
    engine().turnOff();
    EXPECT_EQ(engine().output(), AudioOutput::Off);
    // An earlier test in the same run may already have caused the message, so none here is fine as
    // well.
    EXPECT_LE(log.count("Audio: no audio device; sound is off"), 1u); // said once per run
    addListener();
    auto clip = sineClip(440.0f);
    AudioSource* source = addSource(*clip, {1, 0, 0}, 1.0f);
    // The calls from here on must neither crash nor change any state that can be read back.
    source->play();
    source->playOneShot(*clip);
    source->pause();
    source->unPause();
    EXPECT_FALSE(source->isPlaying());
    // An exact zero: no position is kept without a voice to play it.
    EXPECT_EQ(source->time(), 0.0f);
    AudioListener::setPaused(true);
    AudioListener::setPaused(false);
    frames(3);
    source->stop();
    // There is no device to render from, so the result is empty and not a block of zeros.
    EXPECT_TRUE(engine().render(64).empty());
    EXPECT_EQ(engine().activeVoiceCount(), 0);
}

TEST_F(AudioTest, DeviceCallsFromAnotherThreadAreRefused) {
    auto clip = sineClip(440.0f);
    AudioSource* source = addSource(*clip);
    AudioVoiceHandle voice;
    // The thread writes to voice by reference. It is joined before voice is read, so the two
    // threads never touch it at the same time.
    std::thread worker([&] { voice = engine().startVoice(*clip, {}, false); });
    worker.join();
    EXPECT_TRUE(voice.empty());
    // The log line shows that the call was refused because of its thread and not for some other
    // reason.
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "AudioEngine: a call from another thread was ignored; audio runs on the main thread"));
    // The refused call must leave the engine usable from the main thread.
    source->play();
    EXPECT_TRUE(source->isPlaying());
}

} // namespace
