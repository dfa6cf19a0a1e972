// The car's sounds: the source factory, the engine layers, the one-shots,
// the horn of the player's car only, and the mixed output on the loopback
// device.

#include "FrameworkTestSupport.h"
#include "platform/AudioTestSupport.h"

#include "Audio/VEKO_AudioSource.h"
#include "Data Assets/VEKO_Settings.h"
#include "Manager/VEKO_SceneManager.h"
#include "HornCarScript.h"
#include "Vehicle/VEKO_Audio.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Gearbox.h"

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/time/Time.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::AudioSource;
using platform::Object;

// Fixture for cars built from bare modules instead of the full template, so a test can write the
// car's state by hand and predict volume and pitch exactly. Sound goes to a loopback device, which
// lets tests pull the mix as samples.
class VehicleAudioTest : public framework_test::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        // The audio engine is a single shared instance, so volume and pause are set again here in
        // case an earlier test left them changed.
        audio().setListenerVolume(1.0f);
        audio().setListenerPaused(false);
        // A fatal failure here makes GoogleTest skip the test body, though TearDown still runs.
        ASSERT_TRUE(audio().openLoopback(testing_support::kAudioRate));
        tone = testing_support::sineClip(440.0f);
    }
    void TearDown() override {
        // The reverse of SetUp: the framework is taken down while the device is still open, and
        // the device closes last.
        FrameworkTest::TearDown();
        audio().close();
    }
    static platform::AudioEngine& audio() { return platform::AudioEngine::instance(); }

    // A car with an engine and an audio module, switched on.
    VEKO_Audio* car(const std::string& name = "Car") {
        VEKO_CarController* c = carRoot(name);
        child(c->object(), "Engine")->addComponent<VEKO_Engine>();
        child(c->object(), "Gearbox")->addComponent<VEKO_Gearbox>();
        VEKO_Audio* a = child(c->object(), "Audio")->addComponent<VEKO_Audio>();
        // Activation comes last, so the car goes live with its engine, gearbox and audio module
        // already in place.
        c->object().setActive(true);
        return a;
    }
    // The car mirrors its drivetrain every physics step; with no step the
    // state a test writes reaches the audio as written.
    void holdState() { platform::Time::setFixedDeltaTime(1.0e6f); }
    void frames(int n = 1) {
        for (int i = 0; i < n; ++i) runtime->tick(1.0f / 60.0f);
    }
    // Looks at direct children only and returns the first match, or null when no source has been
    // made on the owner yet.
    static Object* container(Object& owner) {
        for (size_t i = 0; i < owner.childCount(); ++i)
            if (owner.child(i)->name() == VEKO_AudioSource::kContainerName) return owner.child(i);
        return nullptr;
    }

    // A steady 440 Hz sine owned by the fixture. Tests hand out its raw pointer, and it lives
    // until the fixture is destroyed, which is after TearDown.
    std::unique_ptr<platform::AudioClip> tone;
};

// ---- factory ------------------------------------------------------------------------

TEST_F(VehicleAudioTest, SourcesShareOneContainerAndTakeTheCommonSettings) {
    Object* owner = runtime->createObject("Owner");
    owner->setPosition({3, 0, 4});
    AudioSource* a = VEKO_AudioSource::NewAudioSource(*owner, "A", 5, 50, 0.7f, tone.get(), true, true, false);
    AudioSource* b = VEKO_AudioSource::NewAudioSource(*owner, "B", 0, 0, 1, tone.get(), false, false, false);
    Object* box = container(*owner);
    ASSERT_NE(box, nullptr);
    // Two sources were made but the owner has one child, so the second call reused the first one's
    // container.
    EXPECT_EQ(owner->childCount(), 1u);
    EXPECT_EQ(a->object().parent(), box);
    EXPECT_EQ(b->object().parent(), box);
    EXPECT_EQ(a->object().name(), "A");
    EXPECT_FLOAT_EQ(a->object().position().x, 3.0f);
    EXPECT_FLOAT_EQ(a->dopplerLevel, 0.5f);
    EXPECT_EQ(a->rolloffMode, platform::AudioRolloffMode::Logarithmic);
    EXPECT_FLOAT_EQ(a->volume, 0.7f);
    EXPECT_TRUE(a->loop);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_FALSE(b->isPlaying());
    EXPECT_FALSE(b->playOnAwake);
    // This form of the factory takes no mixer group, so the source must be left without one.
    EXPECT_EQ(a->outputAudioMixerGroup.get(), nullptr);
}

TEST_F(VehicleAudioTest, OnlyZeroDistancesMakeAFlatSound) {
    // A blend of 0 is flat and 1 fully positional. The rows with a single zero matter most: a
    // factory that looked at only one of the two distances would get one of them wrong.
    struct Case {
        float minDistance, maxDistance, blend;
    } const cases[] = {{0, 0, 0}, {0, 10, 1}, {5, 0, 1}, {10, 100, 1}};
    Object* owner = runtime->createObject("Owner");
    for (const Case& c : cases) {
        AudioSource* s =
            VEKO_AudioSource::NewAudioSource(*owner, "S", c.minDistance, c.maxDistance, 1, tone.get(), false, false, false);
        EXPECT_FLOAT_EQ(s->spatialBlend, c.blend) << c.minDistance << "/" << c.maxDistance;
    }
}

TEST_F(VehicleAudioTest, OneShotsGoAfterTheirClipAndAtOnceWithoutOne) {
    Object* owner = runtime->createObject("Owner");
    auto shortClip = testing_support::sineClip(440.0f, 0.1f);
    // Held as Ref because missing() can still be asked after the source is destroyed, when a plain
    // pointer would dangle. The last argument asks for removal once the clip ends, and it alone
    // separates Shot from Kept.
    platform::Ref<AudioSource> none = VEKO_AudioSource::NewAudioSource(*owner, "None", 1, 10, 1, nullptr, false, true, true);
    platform::Ref<AudioSource> shot =
        VEKO_AudioSource::NewAudioSource(*owner, "Shot", 1, 10, 1, shortClip.get(), false, true, true);
    platform::Ref<AudioSource> kept =
        VEKO_AudioSource::NewAudioSource(*owner, "Kept", 1, 10, 1, shortClip.get(), false, true, false);
    frames(1);
    EXPECT_TRUE(none.missing());
    EXPECT_FALSE(shot.missing());
    // Thirteen frames have now passed, about 0.22 s, which is well beyond the 0.1 s clip.
    frames(12);
    EXPECT_TRUE(shot.missing());
    EXPECT_FALSE(kept.missing());
}

TEST_F(VehicleAudioTest, AMixerGroupIsUsedWhenGiven) {
    platform::AudioMixer* mixer = platform::AudioMixer::load("GameMixer");
    ASSERT_NE(mixer, nullptr);
    platform::AudioMixerGroup* group = mixer->findGroup("Vehicles");
    Object* owner = runtime->createObject("Owner");
    AudioSource* s = VEKO_AudioSource::NewAudioSource(group, *owner, "S", 1, 10, 1, tone.get(), false, false, false);
    EXPECT_EQ(s->outputAudioMixerGroup.get(), group);
}

// ---- engine layers ------------------------------------------------------------------

TEST_F(VehicleAudioTest, SetUpLayersTargetTheirBellVolumes) {
    VEKO_Audio* a = car();
    ASSERT_EQ(a->engineSounds.size(), 4u);
    ASSERT_NE(a->engineSounds[0].audioClipOn.get(), nullptr); // the settings' synthesised clips
    // Inside its range a layer follows maxVolume * (1 - (2t - 1)^2), where t runs from 0 at minRPM
    // to 1 at maxRPM. At 3000 RPM the medium layer has t = 0.2, giving 0.65 * (1 - 0.36) = 0.416.
    // At 400 RPM the low layer has t = 0.1, giving 0.6 * (1 - 0.64) = 0.216, and the last layer
    // has t = 1/3, giving about 0.533.
    struct Case {
        float rpm;
        float volume[4];
    } const cases[] = {
        {3000, {0.45f, 0.416f, 0, 0}},
        // At the top layer's maxRPM only it plays; the medium layer is 1000 above its range.
        {8000, {0, 0, 0.7f, 0}},
        // 250 RPM over its range the low layer is half faded; the top layer never fades above its range.
        {4250, {0.3f, 0.65f * (1 - (2 * 0.45f - 1) * (2 * 0.45f - 1)), 0, 0}},
        {9000, {0, 0, 0.7f, 0}},
        {400, {0.6f * (1 - (0.2f - 1) * (0.2f - 1)), 0, 0, 0.6f * (1 - (2 * (400.0f / 1200) - 1) * (2 * (400.0f / 1200) - 1))}},
    };
    for (const Case& c : cases)
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(a->EngineLayerTarget(i, c.rpm).volume, c.volume[i], 1e-3f) << c.rpm << " RPM, layer " << i;
    // The top layer is at index 2, not last in the list, so it has to be found by its range and
    // not by its position.
    EXPECT_EQ(a->TopLayerIndex(), 2);
    // 9000 RPM lies beyond the layer's range, where pitch must hold at its upper limit and not
    // keep climbing.
    EXPECT_FLOAT_EQ(a->EngineLayerTarget(2, 9000).pitch, 1.3f);
}

TEST_F(VehicleAudioTest, ThrottleSendsTheLayersToTheOnLoopsAndTheOffLoopsFade) {
    VEKO_Audio* a = car();
    VEKO_CarController* c = a->CarController();
    // Called before the first frame, so the physics step never copies the idle engine's state over
    // the values written below.
    holdState();
    frames(2);
    // Volumes move towards their targets over several frames, so the state is held for 30 frames,
    // half a second, before it is compared.
    for (int i = 0; i < 30; ++i) {
        c->engineRPM = 3000;
        c->throttleInput_V = 1.0f;
        frames(1);
    }
    ASSERT_NE(a->engineSounds[0].audioSourceOn.get(), nullptr);
    EXPECT_NEAR(a->engineSounds[0].audioSourceOn->volume, 0.45f, 1e-3f);
    EXPECT_NEAR(a->engineSounds[1].audioSourceOn->volume, 0.416f, 1e-3f);
    for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(a->engineSounds[i].audioSourceOff->volume, 0.0f) << i;
    for (int i = 0; i < 30; ++i) {
        c->engineRPM = 3000;
        // Half throttle splits each layer evenly between its two loops: the target of 0.45 becomes
        // 0.225 on and 0.225 off.
        c->throttleInput_V = 0.5f;
        frames(1);
    }
    EXPECT_NEAR(a->engineSounds[0].audioSourceOn->volume, 0.225f, 1e-3f);
    EXPECT_NEAR(a->engineSounds[0].audioSourceOff->volume, 0.225f, 1e-3f);
}

TEST_F(VehicleAudioTest, SmallTargetsFadeToSilenceNotToThemselves) {
    VEKO_Audio* a = car();
    AudioSource* s = VEKO_AudioSource::NewAudioSource(a->object(), "S", 1, 10, 0.5f, tone.get(), true, true, false);
    for (int i = 0; i < 30; ++i) {
        // The target of 0.03 is small enough to count as silence, so the volume must end at
        // exactly 0. Stopping at 0.03 would leave a faint loop playing.
        a->LerpSource(s, 0.03f, 1.0f);
        frames(1);
    }
    EXPECT_FLOAT_EQ(s->volume, 0.0f);
}

TEST_F(VehicleAudioTest, AfterDisableEngineSoundsNoLayerPlaysEvenAfterReenabling) {
    VEKO_Audio* a = car();
    frames(2);
    ASSERT_NE(a->engineSounds[0].audioSourceOn.get(), nullptr);
    // Kept apart from the list because DisableEngineSounds empties it, and the source's
    // destruction still has to be checked afterwards.
    platform::Ref<AudioSource> layer = a->engineSounds[0].audioSourceOn;
    a->DisableEngineSounds();
    // Switching the object off and on is the moment when the layers could be built again; the
    // three frames after it give them time to reappear if they were going to.
    a->object().setActive(false);
    a->object().setActive(true);
    frames(3);
    EXPECT_TRUE(a->engineSounds.empty());
    EXPECT_TRUE(layer.missing());
}

// ---- voices ---------------------------------------------------------------------------

// One layer on a pure tone: the note heard follows the revs, and at the
// bottom of its range, silent, it holds no voice.
TEST_F(VehicleAudioTest, TheEngineNoteHeardFollowsTheRevs) {
    VEKO_Audio* a = car();
    VEKO_CarController* c = a->CarController();
    holdState();
    VEKO_Audio::EngineSound layer;
    layer.minRPM = 1000;
    layer.maxRPM = 5000;
    layer.minPitch = 0.5f;
    layer.maxPitch = 1.5f;
    layer.maxVolume = 1.0f;
    layer.audioClipOn = tone.get();
    // Replaces the settings' layers before the first frame, so only this one gets sources. As the
    // only layer it is also the top one, which is why it still sounds at its maxRPM of 5000.
    a->engineSounds = {layer};
    // Without start clips no starter sound can mix into the tone being measured.
    a->engineStart.audioClips.clear();
    struct Case {
        float rpm;
        double hz; // 0: silent
    };
    // Pitch runs from 0.5 to 1.5 over 1000 to 5000 RPM: 3000 gives 1.0 and 440 Hz, 5000 gives 1.5
    // and 660 Hz, 2000 gives 0.75 and 330 Hz. At 1000 the bell volume is 0. The silent case comes
    // before 2000, so the layer must also win its voice back.
    for (const Case k : {Case{3000, 440}, Case{5000, 660}, Case{1000, 0}, Case{2000, 330}}) {
        SCOPED_TRACE(std::to_string(k.rpm) + " RPM");
        for (int i = 0; i < 3; ++i) {
            c->engineRPM = k.rpm;
            c->throttleInput_V = 1.0f;
            frames(1);
        }
        audio().update(0.0f);
        // This block is thrown away so that the measurement starts some way after the change of
        // revs.
        audio().render(2048);
        const auto heard = testing_support::channelStats(audio().render(9600), 0);
        AudioSource* s = a->engineSounds[0].audioSourceOn.get();
        ASSERT_NE(s, nullptr);
        // A silent layer keeps playing and only gives up its voice, so it can return without being
        // restarted.
        EXPECT_TRUE(s->isPlaying());
        if (k.hz == 0) {
            EXPECT_LT(heard.rms, 1e-6);
            EXPECT_FALSE(s->isHeard());
        } else {
            EXPECT_TRUE(s->isHeard());
            // A sine crosses zero twice per period and the block lasts 0.2 s, so 440 Hz means
            // about 176 crossings. The margin is 2 percent.
            EXPECT_NEAR(heard.zeroCrossings / 0.2, 2 * k.hz, 2 * k.hz * 0.02);
        }
    }
}

// A hundred cars, more of them loud than there are voices: the player's
// car is heard though it is the farthest, and the silent loops of every
// car (off-throttle layers, reverse, wind) hold no voice.
TEST_F(VehicleAudioTest, ThePlayersCarKeepsItsEngineHeardAmongAHundredCars) {
    runtime->createObject("Listener")->addComponent<platform::AudioListener>();
    std::vector<VEKO_Audio*> cars;
    for (int i = 0; i < 100; ++i) {
        VEKO_Audio* a = car("Car " + std::to_string(i));
        // 0.0628 rad per car spreads the hundred cars around one full circle, with the listener at
        // its centre.
        const float angle = 0.0628f * static_cast<float>(i);
        const float radius = i == 0 ? 40.0f : 6.0f; // m; the first is the player's
        a->CarController()->object().setPosition({radius * std::sin(angle), 0, radius * std::cos(angle)});
        cars.push_back(a);
    }
    VEKO_Audio* player = cars.front();
    frames(2); // every source made; then the first car becomes the player's
    VEKO_Singleton<VEKO_SceneManager>::Instance()->activePlayerVehicle = player->CarController();
    frames(1);
    // Only now, once the sources exist and the player has been set, are the physics steps stopped
    // so that the written revs stay.
    holdState();
    // 70 frames last about 1.17 s, enough for that search to come round at least once for every
    // car.
    for (int f = 0; f < 70; ++f) { // each car looks for a scene manager about once a second
        for (VEKO_Audio* a : cars) {
            a->CarController()->engineRPM = 3000; // two layers sound on each car
            a->CarController()->throttleInput_V = 1.0f;
        }
        frames(1);
    }
    audio().update(0.0f);
    // Two loud layers on each of 100 cars make 200 sources that want a voice, so all voices must
    // be in use.
    EXPECT_EQ(audio().activeVoiceCount(), audio().maxVoices());
    // Playing counts sources without a voice too: at least ten loops per car keep running.
    EXPECT_GE(audio().playingVoiceCount(), 100 * 10);
    for (size_t layer : {0u, 1u}) {
        SCOPED_TRACE("layer " + std::to_string(layer));
        ASSERT_NE(player->engineSounds[layer].audioSourceOn.get(), nullptr);
        EXPECT_TRUE(player->engineSounds[layer].audioSourceOn->isHeard());
        EXPECT_FALSE(player->engineSounds[layer].audioSourceOff->isHeard());
    }
    int othersHeard = 0;
    for (size_t i = 1; i < cars.size(); ++i)
        for (size_t layer : {0u, 1u}) othersHeard += cars[i]->engineSounds[layer].audioSourceOn->isHeard() ? 1 : 0;
    EXPECT_GT(othersHeard, 0);
    // The 99 other cars have 198 loud layers between them; if all were heard, nothing would have
    // competed with the player's car.
    EXPECT_LT(othersHeard, 99 * 2); // not all: the voices ran short
    ASSERT_NE(cars[1]->windSound.audioSource.get(), nullptr);
    EXPECT_FALSE(cars[1]->windSound.audioSource->isHeard());
    // The wind loop goes on playing without a voice, so silence here does not mean it was stopped.
    EXPECT_TRUE(cars[1]->windSound.audioSource->isPlaying());
}

// ---- gearbox, wind, crash -------------------------------------------------------------

TEST_F(VehicleAudioTest, ReversingAt20KmhGivesHalfVolumeAndPitch09) {
    VEKO_Audio* a = car();
    // Clips are replaced before the first frame, because the source is made from them during the
    // frames that follow.
    a->reverseSound.audioClips = {tone.get()};
    holdState();
    a->CarController()->speed = -20.0f;
    frames(2);
    // Written again after the setup frames, so the measured frame surely sees -20. The sign marks
    // reversing: the same speed forwards must give silence.
    a->CarController()->speed = -20.0f;
    frames(1);
    ASSERT_NE(a->reverseSound.audioSource.get(), nullptr);
    EXPECT_NEAR(a->reverseSound.audioSource->volume, 0.4f, 1e-4f);
    EXPECT_NEAR(a->reverseSound.audioSource->pitch, 0.9f, 1e-4f);
    a->CarController()->speed = 20.0f; // forward: silent
    frames(1);
    EXPECT_FLOAT_EQ(a->reverseSound.audioSource->volume, 0.0f);
}

TEST_F(VehicleAudioTest, WindAtTheConstructionVolumeStaysInTheDeadZone) {
    VEKO_Audio* a = car();
    a->windSound.audioClips = {tone.get()};
    holdState();
    frames(1);
    a->CarController()->speed = 250.0f;
    frames(1);
    ASSERT_NE(a->windSound.audioSource.get(), nullptr);
    EXPECT_FLOAT_EQ(a->windSound.audioSource->volume, 0.0f);
    // With the limit raised to 1 the target is far enough from the current volume to leave the
    // dead zone, and a single frame brings the source to 0.2.
    a->windSound.maxVolume = 1.0f;
    frames(1);
    EXPECT_NEAR(a->windSound.audioSource->volume, 0.2f, 1e-5f);
}

TEST_F(VehicleAudioTest, CrashLoudnessFollowsTheImpulseAndAtMostFivePlay) {
    VEKO_Audio* a = car();
    a->crashSound.audioClips = {tone.get()};
    platform::Collision hit;
    // The contact point matters because the crash source is placed there; the height of 2 is
    // checked below.
    hit.contacts.push_back({});
    hit.contacts[0].point = {1, 2, 3};
    struct Case {
        float impulse;
        bool sounds;
        float volume;
    } const cases[] = {{800, false, 0}, {801, true, 801.0f / 20000}, {20000, true, 1}, {90000, true, 1}};
    for (const Case& c : cases) {
        // Emptied for each row, so the count shows what this one collision added.
        a->crashAudioSources.clear();
        hit.impulse = {0, 0, c.impulse};
        a->OnCollision(hit);
        ASSERT_EQ(a->crashAudioSources.size(), c.sounds ? 1u : 0u) << c.impulse;
        if (c.sounds) {
            EXPECT_NEAR(a->crashAudioSources.back()->volume, c.volume, 1e-5f) << c.impulse;
            EXPECT_FLOAT_EQ(a->crashAudioSources.back()->object().position().y, 2.0f);
        }
    }
    a->crashAudioSources.clear();
    hit.impulse = {0, 0, 20000};
    for (int i = 0; i < 5; ++i) a->OnCollision(hit);
    platform::Ref<AudioSource> oldest = a->crashAudioSources.front();
    // The sixth crash has to make room: the list stays at five and the front entry, the oldest, is
    // destroyed at once, without waiting for a frame.
    a->OnCollision(hit);
    EXPECT_EQ(a->crashAudioSources.size(), 5u);
    EXPECT_TRUE(oldest.missing());
}

// ---- horn -------------------------------------------------------------------------------

TEST_F(VehicleAudioTest, OnlyThePlayersCarFollowsTheHornButtonAndReleaseStopsIt) {
    HornCarScript* button = runtime->createObject("HornButton")->addComponent<HornCarScript>();
    VEKO_Audio* player = car("Player");
    VEKO_Audio* other = car("AI");
    for (VEKO_Audio* a : {player, other}) a->hornCar.audioClips = {tone.get()};
    // The horn follows whichever car the scene manager holds as the player's, so this assignment
    // is the only difference between the two cars.
    VEKO_Singleton<VEKO_SceneManager>::Instance()->activePlayerVehicle = player->CarController();
    frames(2);
    button->PressHornCar();
    // The press is picked up by the audio module in its next frame, and so is the release below.
    frames(1);
    ASSERT_NE(player->hornCar.audioSource.get(), nullptr);
    ASSERT_NE(other->hornCar.audioSource.get(), nullptr);
    EXPECT_TRUE(player->hornCar.audioSource->isPlaying());
    EXPECT_FALSE(other->hornCar.audioSource->isPlaying());
    EXPECT_EQ(player->hornCar.audioSource->outputAudioMixerGroup.get(), nullptr);
    button->ReleaseHornCar();
    frames(1);
    EXPECT_FALSE(player->hornCar.audioSource->isPlaying());
}

// ---- disabling ----------------------------------------------------------------------------

TEST_F(VehicleAudioTest, DisablingSilencesEverySourceIncludingLaterOnesAndEnablingRestores) {
    VEKO_Audio* a = car();
    frames(3); // the layers exist and were collected
    // Made after the module gathered its sources, so a module that switched off only that earlier
    // collection would miss it.
    AudioSource* later = VEKO_AudioSource::NewAudioSource(a->object(), "Later", 1, 10, 1, tone.get(), true, true, false);
    AudioSource* layer = a->engineSounds[0].audioSourceOn.get();
    ASSERT_NE(layer, nullptr);
    a->setEnabled(false);
    // activeSelf reads the object's own flag, so each source must be switched off itself; an
    // inactive parent would not satisfy this.
    EXPECT_FALSE(layer->object().activeSelf());
    EXPECT_FALSE(later->object().activeSelf());
    a->setEnabled(true);
    EXPECT_TRUE(layer->object().activeSelf());
    EXPECT_TRUE(later->object().activeSelf());
}

} // namespace
