// The radio as the room scene places it, over loopback: B's car gets a
// recorder, A's copy a speaker for A; A's speech is heard on B and turns B's
// game down, B's push-to-talk goes out to A and turns the game down while
// held, and release brings back the stored volume.

#include "RoomSceneTestSupport.h"

#include "AudioManager.h"
#include "Voice/GlobalVoiceDucking.h"
#include "Voice/MobileVoicePTTButton.h"
#include "Voice/VoiceRecorder.h"
#include "Voice/VoiceSpeaker.h"

#include "platform/audio/AudioListener.h"
#include "platform/audio/PcmSource.h"
#include "platform/audio/VoiceCodec.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/InputField.h"

#include <cmath>

using namespace platform;

namespace {

// A 1 kHz tone, one frame at each read after an empty one: a microphone
// that has a frame of speech each time the game looks.
class Tone final : public PcmSource {
public:
    size_t read(int16_t* out, size_t maxSamples) override {
        if ((m_reads++ & 1) != 0) return 0;
        const size_t n = std::min<size_t>(maxSamples, kVoiceFrameSamples);
        for (size_t i = 0; i < n; ++i, ++m_n) out[i] = static_cast<int16_t>(9000.0 * std::sin(2.0 * 3.14159265 * m_n / 48.0));
        return n;
    }
    void discard() override {}

private:
    long m_n = 0;
    long m_reads = 0;
};

class VoiceRoomTest : public game_test::RoomSceneTest {
protected:
    void SetUp() override {
        RoomSceneTest::SetUp();
        m_volume = AudioListener::volume();
        KeyValueStore::current().setFloat(AudioManager::VOLUME_KEY, kStored);
    }
    void TearDown() override {
        AudioListener::setVolume(m_volume);
        RoomSceneTest::TearDown();
    }
    static constexpr float kStored = 0.8f;
    float m_volume = 1.0f;
};

TEST_F(VoiceRoomTest, TheRoomScenesCarsGetTheirRadiosAndTalkingTurnsTheGameDown) {
    ASSERT_TRUE(enterRoomScene());
    ASSERT_TRUE(adaJoins());
    const int view = ada->instantiate("CityHatch", localCar()->object().position() + Vec3(4, 0, 0), Quat::identity());
    ASSERT_TRUE(pump([&] { return manager->remoteCars.count(view) > 0; }));
    Object* copy = manager->remoteCars[view].get();
    ASSERT_TRUE(pump([&] { return copy->getComponent<VoiceSpeaker>() && localCar()->getComponent<VoiceRecorder>(); }))
        << "the radio placed no speaker on A's car or no recorder on B's";
    VoiceSpeaker* speaker = copy->getComponent<VoiceSpeaker>();
    EXPECT_EQ(speaker->actor, ada->localActor());
    EXPECT_FALSE(copy->getComponent<VoiceRecorder>()) << "another player's car never records";
    AudioListener::setVolume(kStored);

    // A speaks: B hears it on A's car and the game goes down to 0.2 of the stored volume.
    VoiceEncoder encoder;
    Tone tone;
    std::vector<int16_t> frame(kVoiceFrameSamples);
    ASSERT_TRUE(pump([&] {
        tone.read(frame.data(), frame.size());
        ada->sendVoice(encoder.encode(frame.data()));
        return speaker->framesHeard() >= 10 && std::fabs(AudioListener::volume() - 0.2f * kStored) < 1e-4f;
    }, 4.0)) << "heard " << speaker->framesHeard() << " frames, volume " << AudioListener::volume();
    ASSERT_TRUE(pump([&] { return std::fabs(AudioListener::volume() - kStored) < 1e-4f; }, 2.0))
        << "the game did not come back to the stored volume after A stopped";

    // B holds the talk key: its car's radio goes out to A and the game stays at 0.3 while held.
    int adaHeard = 0;
    ada->voiceReceived.subscribe([&](int sender, const std::vector<uint8_t>&) {
        adaHeard += sender == manager->Client().localActor();
    });
    localCar()->getComponent<VoiceRecorder>()->setSource(std::make_unique<Tone>());
    MobileVoicePTTButton* button = runtime->findFirstOfType<MobileVoicePTTButton>(true);
    ASSERT_NE(button, nullptr);
    InputSystem::instance().keyboard().setKey(button->key, true);
    ASSERT_TRUE(pump([&] { return adaHeard >= 10; }, 4.0));
    EXPECT_TRUE(button->IsTalking()) << "the car's audio (on a child of the car) was not found";
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.3f * kStored);
    InputSystem::instance().keyboard().setKey(button->key, false);
    pump(nullptr, 0.2);
    EXPECT_FLOAT_EQ(AudioListener::volume(), kStored);
    const int afterRelease = adaHeard;
    pump(nullptr, 0.3);
    EXPECT_LE(adaHeard - afterRelease, 2) << "the radio kept sending after the release";
}

// The talk key is read from the keyboard itself; while a text field of the
// room has the keyboard it is a letter typed, not the radio.
TEST_F(VoiceRoomTest, TypingTheTalkKeyIntoAFieldDoesNotKeyTheRadio) {
    ASSERT_TRUE(enterRoomScene());
    ASSERT_TRUE(pump([&] { return localCar()->getComponent<VoiceRecorder>() != nullptr; }));
    localCar()->getComponent<VoiceRecorder>()->setSource(std::make_unique<Tone>());
    MobileVoicePTTButton* button = runtime->findFirstOfType<MobileVoicePTTButton>(true);
    ASSERT_NE(button, nullptr);
    // The sell panel's title field, a field of the room scene itself.
    Object* panel = runtime->findByName("SellPanel");
    ASSERT_NE(panel, nullptr);
    panel->setActive(true);
    auto* field = panel->getComponentInChildren<ui::InputField>();
    ASSERT_NE(field, nullptr);
    Keyboard& keys = InputSystem::instance().keyboard();
    auto hold = [&](bool down) {
        keys.setKey(button->key, down);
        pump(nullptr, 0.1);
    };

    field->activateInputField();
    ASSERT_TRUE(field->isFocused());
    hold(true);
    EXPECT_FALSE(button->IsTalking()) << "the letter typed into the field keyed the radio";
    hold(false);
    // Escape leaves the field; the key is the radio's again.
    keys.setKey("escape", true);
    pump(nullptr, 0.1);
    keys.setKey("escape", false);
    EXPECT_FALSE(field->isFocused());
    hold(true);
    EXPECT_TRUE(button->IsTalking());
    // Held as a field takes the keyboard, its release still ends the talk.
    field->activateInputField();
    hold(false);
    EXPECT_FALSE(button->IsTalking()) << "the radio stayed keyed after the key was let go";
    field->deactivateInputField();
}

} // namespace
