// The real car's sounds on the loopback device: the engine layers follow
// the revs, a crash is heard, and the horn button sounds the player's car
// only.

#include "GameTest.h"
#include "platform/AudioTestSupport.h"

#include "Inputs/VEKO_Inputs.h"
#include "Manager/VEKO.h"
#include "HornCarScript.h"
#include "Vehicle/VEKO_Audio.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Object.h"

#include <memory>

namespace {

using platform::Object;
using platform::Vec3;

class VehicleAudioCarTest : public game_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        audio().setListenerVolume(1.0f);
        audio().setListenerPaused(false);
        ASSERT_TRUE(audio().openLoopback(testing_support::kAudioRate));
        ground();
        listener = runtime->createObject("Listener");
        listener->addComponent<platform::AudioListener>();
    }
    void TearDown() override {
        GameTest::TearDown();
        audio().close();
    }
    static platform::AudioEngine& audio() { return platform::AudioEngine::instance(); }

    VEKO_CarController* spawn(const Vec3& at, bool player) {
        const Object* prototype = platform::Resources::loadTemplate("CityHatch");
        if (!prototype) return nullptr;
        VEKO_CarController* car = VEKO::SpawnVKO(prototype, at, platform::Quat::identity(), player, player, true);
        if (car) car->ineffectiveBehavior = true;
        return car;
    }
    VEKO_Inputs& drive() {
        auto record = std::make_shared<VEKO_Inputs>();
        VEKO_Singleton<VEKO_InputManager>::Instance()->OverrideInputs(record);
        return *record;
    }
    // The listener rides 4 m behind the car; a block of the mix is measured.
    double level(VEKO_CarController& car) {
        listener->setPosition(car.object().position() - car.object().forward() * 4.0f);
        audio().update(0.0f); // the listener's new pose
        audio().render(1024);
        return testing_support::channelStats(audio().render(4800), 0).rms;
    }
    static platform::AudioSource* loudestLayer(VEKO_Audio& a) {
        platform::AudioSource* best = nullptr;
        for (const VEKO_Audio::EngineSound& e : a.engineSounds)
            for (platform::AudioSource* s : {e.audioSourceOn.get(), e.audioSourceOff.get()})
                if (s && (!best || s->volume > best->volume)) best = s;
        return best;
    }

    Object* listener = nullptr;
};

TEST_F(VehicleAudioCarTest, TheLoudestEngineLayerRisesInPitchThroughAGear) {
    VEKO_CarController* car = spawn(Vec3(0, 0.2f, -150), true);
    ASSERT_NE(car, nullptr);
    VEKO_Audio* a = car->Audio();
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(runUntil([&] { return car->currentGear >= 1 || car->engineRPM > 0; }, 2.0f));
    drive().throttleInput = 1.0f;
    ASSERT_TRUE(runUntil([&] { return car->currentGear == 1 && car->engineRPM > 2500; }, 10.0f))
        << "gear " << car->currentGear << " rpm " << car->engineRPM;
    EXPECT_GT(level(*car), 0.001);
    // The layer loudest now, at the lowest and the highest revs seen in this gear.
    platform::AudioSource* layer = loudestLayer(*a);
    float lowRPM = 1e9f, lowPitch = 0, highRPM = 0, highPitch = 0;
    for (int i = 0; i < 200 && car->currentGear == 1; ++i) {
        runtime->tick(0.02f);
        if (car->engineRPM < lowRPM) lowRPM = car->engineRPM, lowPitch = layer->pitch;
        if (car->engineRPM > highRPM) highRPM = car->engineRPM, highPitch = layer->pitch;
    }
    ASSERT_GT(highRPM, lowRPM + 500);
    EXPECT_GT(highPitch, lowPitch + 0.05f);
}

// A hundred cars must not make a hundred copies of each note: every car
// plays the one clip, uploaded to the device once.
TEST_F(VehicleAudioCarTest, TwoCarsPlayTheSameEngineClipsFromOneBuffer) {
    VEKO_CarController* first = spawn(Vec3(-40, 0.2f, 0), false);
    VEKO_CarController* second = spawn(Vec3(40, 0.2f, 0), false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (int i = 0; i < 5; ++i) runtime->tick(0.02f);
    const auto& a = first->Audio()->engineSounds;
    const auto& b = second->Audio()->engineSounds;
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE("layer " + std::to_string(i));
        platform::AudioSource* one = a[i].audioSourceOn.get();
        platform::AudioSource* two = b[i].audioSourceOn.get();
        ASSERT_NE(one, nullptr);
        ASSERT_NE(two, nullptr);
        EXPECT_NE(one, two);
        EXPECT_TRUE(one->isPlaying());
        EXPECT_TRUE(two->isPlaying());
        ASSERT_NE(one->clip.get(), nullptr);
        EXPECT_EQ(one->clip.get(), two->clip.get());
        EXPECT_EQ(a[i].audioSourceOff->clip.get(), b[i].audioSourceOff->clip.get());
        const platform::AudioBufferHandle& buffer = one->clip->buffer();
        EXPECT_NE(buffer.index, platform::AudioBufferHandle::kNone) << "the clip was never uploaded";
        EXPECT_EQ(two->clip->buffer().index, buffer.index);
    }
}

TEST_F(VehicleAudioCarTest, ACrashIntoAWallRaisesTheMixedLevel) {
    VEKO_CarController* car = spawn(Vec3(0, 0.2f, 0), true);
    ASSERT_NE(car, nullptr);
    Object* wall = runtime->createObject("Wall");
    wall->setPosition(Vec3(0, 1, 14));
    wall->addComponent<platform::BoxCollider>()->size = Vec3(10, 2, 1);
    drive().throttleInput = 1.0f;
    ASSERT_TRUE(runUntil([&] { return !car->Audio()->crashAudioSources.empty(); }, 8.0f));
    // Heard over a quiet engine: only the crash differs between the two blocks.
    for (const VEKO_Audio::EngineSound& e : car->Audio()->engineSounds)
        for (platform::AudioSource* s : {e.audioSourceOn.get(), e.audioSourceOff.get()})
            if (s) s->mute = true;
    const double withCrash = level(*car);
    for (const auto& crash : car->Audio()->crashAudioSources)
        if (crash) crash->mute = true;
    EXPECT_GT(withCrash, level(*car) * 1.2);
}

TEST_F(VehicleAudioCarTest, TheHornButtonSoundsThePlayersCarOnly) {
    HornCarScript* button = runtime->createObject("Horn")->addComponent<HornCarScript>();
    VEKO_CarController* ai = spawn(Vec3(-60, 0.2f, 0), false);
    VEKO_CarController* player = spawn(Vec3(60, 0.2f, 0), true);
    ASSERT_NE(ai, nullptr);
    ASSERT_NE(player, nullptr);
    runtime->tick(0.02f);
    runtime->tick(0.02f);
    button->PressHornCar();
    runtime->tick(0.02f);
    ASSERT_NE(player->Audio()->hornCar.audioSource.get(), nullptr);
    EXPECT_TRUE(player->Audio()->hornCar.audioSource->isPlaying());
    ASSERT_NE(ai->Audio()->hornCar.audioSource.get(), nullptr);
    EXPECT_FALSE(ai->Audio()->hornCar.audioSource->isPlaying());
    // Heard beside the player's car, not beside the AI car; over quiet
    // engines, whose notes swell and fade more than the test could tell.
    for (VEKO_CarController* car : {ai, player})
        for (const VEKO_Audio::EngineSound& e : car->Audio()->engineSounds)
            for (platform::AudioSource* s : {e.audioSourceOn.get(), e.audioSourceOff.get()})
                if (s) s->mute = true;
    const double atAI = level(*ai);
    const double atPlayer = level(*player);
    EXPECT_GT(atPlayer, atAI * 1.5);

    // Letting go stops it before its clip has run out.
    button->ReleaseHornCar();
    runtime->tick(0.02f);
    EXPECT_FALSE(player->Audio()->hornCar.audioSource->isPlaying());
}

} // namespace
