// Push-to-talk radio between two real clients through a real room server,
// and the volume ducking around it.

#include "platform/NetTestSupport.h"

#include "AudioManager.h"
#include "Vehicle/VEKO_Audio.h"
#include "Voice/GlobalVoiceDucking.h"
#include "Voice/MobileVoicePTTButton.h"
#include "Voice/VoiceRecorder.h"
#include "Voice/VoiceSpeaker.h"

#include "platform/audio/AudioListener.h"
#include "platform/audio/VoiceCodec.h"
#include "platform/input/InputSystem.h"
#include "platform/net/NetworkedView.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/Time.h"

#include <cmath>
#include <functional>

using namespace platform;
using testing_support::NetTest;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A tone the test feeds one 20 ms frame at a time, as a microphone would.
class ToneSource final : public PcmSource {
public:
    explicit ToneSource(double hz) : m_hz(hz) {}
    void feedFrame() {
        // m_n runs on from one frame to the next, so the sine has no jump at the seams, whatever
        // its pitch.
        for (int i = 0; i < kVoiceFrameSamples; ++i, ++m_n)
            m_ready.push_back(static_cast<int16_t>(12000.0 * std::sin(2.0 * kPi * m_hz * m_n / kVoiceSampleRate)));
    }
    // Hands out what has been fed, up to maxSamples, and keeps the rest in order: with 1500
    // samples ready and room for 1000, 500 wait for the next call. With nothing fed it returns 0.
    size_t read(int16_t* out, size_t maxSamples) override {
        const size_t n = std::min(maxSamples, m_ready.size());
        std::copy(m_ready.begin(), m_ready.begin() + static_cast<std::ptrdiff_t>(n), out);
        m_ready.erase(m_ready.begin(), m_ready.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }
    void discard() override { m_ready.clear(); }

private:
    double m_hz;
    long m_n = 0;
    std::vector<int16_t> m_ready;
};

// Counts neighbours of different sign in [from, to); a pure tone gives two per period. Zero counts
// as positive, so -5, 0, 5 is one crossing, not two. The caller keeps to within the size of s.
size_t ZeroCrossings(const std::vector<int16_t>& s, size_t from, size_t to) {
    size_t n = 0;
    for (size_t i = from + 1; i < to; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
    return n;
}

// The listener volume outlives a test, so the fixture saves it and puts it back. The stored volume
// is 0.8 rather than 1, so that a restore to full volume shows up as an error.
class VoiceTest : public NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        m_volume = AudioListener::volume();
        KeyValueStore::current().setFloat(AudioManager::VOLUME_KEY, kStored);
    }
    void TearDown() override {
        KeyValueStore::current().deleteKey(AudioManager::VOLUME_KEY);
        AudioListener::setVolume(m_volume);
        NetTest::TearDown();
    }

    // A car of the local player with its radio (and, optionally, its audio component).
    VoiceRecorder* LocalCar(bool inRoom, bool withAudio = true) {
        Object* car = runtime->createObject("Car");
        auto view = std::make_unique<RecordingView>();
        view->room = inRoom;
        // The view is moved into the car here, so its room flag has to be set before.
        car->addComponent<NetworkedObject>()->setView(std::move(view));
        if (withAudio) car->addComponent<VEKO_Audio>();
        auto* recorder = car->addComponent<VoiceRecorder>();
        recorder->setSource(std::make_unique<ToneSource>(1000.0)); // never the machine's microphone
        return recorder;
    }

    static constexpr float kStored = 0.8f; // the player's chosen volume
    float m_volume = 1.0f;
};

TEST_F(VoiceTest, AToneSpokenOnOneClientIsHeardAtItsPitchOnTheOtherWithinTwoHundredMilliseconds) {
    RoomClient& a = addClient("Alice");
    RoomClient& b = addClient("Bob");
    ASSERT_TRUE(enter(a, "radio"));
    ASSERT_TRUE(enter(b, "radio"));

    Object* talker = runtime->createObject("AliceCar");
    auto* recorder = talker->addComponent<VoiceRecorder>();
    auto tone = std::make_unique<ToneSource>(1000.0);
    // The recorder takes ownership of the tone below; this plain pointer lets the test go on
    // feeding it.
    ToneSource* source = tone.get();
    recorder->setSource(std::move(tone));
    // Both clients live in one scene, so the recorder and the speaker are each tied to their own:
    // Alice's sends, Bob's hears.
    recorder->setClient(&a);
    recorder->recordingEnabled = recorder->transmitEnabled = true;

    auto* speaker = runtime->createObject("AliceOnBob")->addComponent<VoiceSpeaker>();
    speaker->actor = a.localActor();
    speaker->setClient(&b);
    // Bob's speaker for somebody else must stay silent: frames are sorted by their true sender.
    auto* other = runtime->createObject("NobodyOnBob")->addComponent<VoiceSpeaker>();
    other->actor = a.localActor() + 7;
    other->setClient(&b);

    constexpr int kFrames = 50; // 1 s of speech
    // Taken before the first frame is fed, so the delay covers encoding, the way through the
    // server and the arrival. It uses the speaker's own clock because it is subtracted from
    // firstArrival().
    const auto firstSent = VoiceSpeaker::Clock::now();
    for (int i = 0; i < kFrames; ++i) {
        // One frame in, one Pump() to send it, then 20 ms of network: the pace of live speech.
        source->feedFrame();
        recorder->Pump();
        pumpFor(0.02);
    }
    // Two of the 50 frames may be missing on arrival, yet the recorder must have sent exactly 50.
    ASSERT_TRUE(pumpUntil([&] { return speaker->framesHeard() >= kFrames - 2; }, 2.0));
    EXPECT_EQ(recorder->framesSent(), kFrames);
    EXPECT_EQ(other->framesHeard(), 0);

    const double delay = std::chrono::duration<double>(speaker->firstArrival() - firstSent).count();
    EXPECT_LT(delay, 0.2) << "first frame took " << delay << " s";
    std::printf("voice: first frame arrived after %.1f ms\n", delay * 1000.0);

    // The codec's first frame settles in; count over the whole frames after it.
    const std::vector<int16_t>& heard = speaker->heard();
    const size_t from = kVoiceFrameSamples, to = heard.size();
    ASSERT_GT(to, from + 10 * kVoiceFrameSamples);
    const double seconds = static_cast<double>(to - from) / kVoiceSampleRate;
    // Two crossings per period: 49 frames are 0.98 s, which at 1000 Hz makes 1960. The 2 percent
    // tolerance then allows about 39 either way.
    const double expected = 2.0 * 1000.0 * seconds;
    const double got = static_cast<double>(ZeroCrossings(heard, from, to));
    EXPECT_NEAR(got / expected, 1.0, 0.02) << got << " crossings, expected " << expected;
    EXPECT_TRUE(speaker->IsPlaying());
    // The clients go before the scene does.
    speaker->setClient(nullptr);
    other->setClient(nullptr);
}

TEST_F(VoiceTest, PacketsThatAreNotOneFrameOfSpeechAreDropped) {
    VoiceDecoder decoder;
    VoiceEncoder encoder;
    std::vector<int16_t> silence(kVoiceFrameSamples, 0);
    const std::vector<uint8_t> good = encoder.encode(silence.data());
    ASSERT_FALSE(good.empty());
    const std::vector<std::vector<uint8_t>> bad = {
        {},                                   // empty
        std::vector<uint8_t>(1200, 0xff),     // longer than any frame we send
        {0x03},                               // code 3 without its count byte
    };
    std::vector<int16_t> out;
    // The same decoder takes the bad packets and then the good one, so a refusal must neither
    // write samples to out nor spoil the decoder for what follows.
    for (const auto& packet : bad) EXPECT_FALSE(decoder.decode(packet.data(), packet.size(), out));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(decoder.decode(good.data(), good.size(), out));
    EXPECT_EQ(out.size(), static_cast<size_t>(kVoiceFrameSamples));
}

// Ducking: always a share of the stored volume, and back to exactly it.
TEST_F(VoiceTest, DuckingScalesTheStoredVolumeAndReturnsToIt) {
    RoomClient& a = addClient("Alice");
    ASSERT_TRUE(enter(a, "duck"));
    VoiceEncoder encoder;
    std::vector<int16_t> silence(kVoiceFrameSamples, 0);
    // Encoded silence is enough: the ducking reacts to a voice being played, not to how loud it
    // is.
    const std::vector<uint8_t> frame = encoder.encode(silence.data());

    struct Case {
        const char* name;
        bool othersTalk;
        float timeScale;
        float start;
        float expected; // share of the stored volume after 0.1 s
    };
    // The first two cases cover both directions: 0.24 up to 0.8, and 0.8 down to 0.16. The third
    // starts at 0.5, which is neither level, so a move towards either one shows.
    const Case cases[] = {
        {"no voice: the talking level goes back to the stored volume", false, 1.0f, 0.3f * kStored, kStored},
        {"another voice plays: down to 0.2 of it", true, 1.0f, kStored, 0.2f * kStored},
        {"time scale 0: unchanged", true, 0.0f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* ducking = runtime->createObject("Ducking")->addComponent<GlobalVoiceDucking>();
        auto* speaker = runtime->createObject("Speaker")->addComponent<VoiceSpeaker>();
        speaker->actor = a.localActor() + 1;
        speaker->setClient(&a);
        // The frame is handed straight to the speaker as if another actor had spoken, so no second
        // client is needed.
        if (c.othersTalk) speaker->Receive(speaker->actor, frame);
        Time::setTimeScale(c.timeScale);
        AudioListener::setVolume(c.start);
        // Five steps of 0.02 s make the 0.1 s in which the volume must land on its target. At time
        // scale 0 each step is 0 s long and must change nothing.
        for (int i = 0; i < 5; ++i) ducking->Step(0.02f * Time::timeScale());
        EXPECT_FLOAT_EQ(AudioListener::volume(), c.expected);
        // The time scale is global; left at 0 it would carry over into whatever runs next.
        Time::setTimeScale(1.0f);
        runtime->destroyImmediate(&ducking->object());
        runtime->destroyImmediate(&speaker->object());
    }
}

TEST_F(VoiceTest, PushToTalkHoldsTheGameDownUntilReleaseThenRestoresTheStoredVolume) {
    struct Way {
        const char* what;
        std::function<void(MobileVoicePTTButton&, bool)> hold;
    };
    const Way ways[] = {
        {"on-screen button", [](MobileVoicePTTButton& b, bool down) {
             ui::PointerEventData data;
             if (down) b.onPointerDown(data);
             else b.onPointerUp(data);
         }},
        {"key", [](MobileVoicePTTButton& b, bool down) {
             InputSystem::instance().keyboard().setKey(b.key, down);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        // The ducking runs alongside the button. With no other voice playing it would raise 0.24
        // back to 0.8, as in the first case of the ducking test, unless talking holds it off.
        auto* ducking = runtime->createObject("Ducking")->addComponent<GlobalVoiceDucking>();
        VoiceRecorder* recorder = LocalCar(true);
        auto* button = runtime->createObject("PTT")->addComponent<MobileVoicePTTButton>();
        AudioListener::setVolume(kStored);

        way.hold(*button, true);
        frames(10);
        EXPECT_TRUE(recorder->recordingEnabled && recorder->transmitEnabled);
        EXPECT_FLOAT_EQ(AudioListener::volume(), 0.3f * kStored) << "the ducking pulled the talking level back";

        way.hold(*button, false);
        // One frame lets the button notice that the key is up; by then the volume must be back in
        // full, without a fade.
        frames(1);
        EXPECT_FALSE(recorder->recordingEnabled || recorder->transmitEnabled);
        EXPECT_FLOAT_EQ(AudioListener::volume(), kStored) << "release restores the stored volume, not 1";
        frames(10);
        EXPECT_FLOAT_EQ(AudioListener::volume(), kStored);
        // The next way builds its own car and button; leftovers would put two local cars in the
        // scene.
        runtime->destroyImmediate(&ducking->object());
        runtime->destroyImmediate(&recorder->object());
        runtime->destroyImmediate(&button->object());
    }
}

TEST_F(VoiceTest, PushToTalkDoesNothingWhereItMustNot) {
    struct Case {
        const char* name;
        bool inRoom;
        bool withAudio;
        bool records;
    };
    const Case cases[] = {
        {"outside a room", false, true, false},
        {"audio component elsewhere: records, volume untouched", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VoiceRecorder* recorder = LocalCar(c.inRoom, c.withAudio);
        auto* button = runtime->createObject("PTT")->addComponent<MobileVoicePTTButton>();
        // 0.65 is neither the stored 0.8 nor the talking level 0.24, so both an unwanted duck and
        // an unwanted restore would show.
        AudioListener::setVolume(0.65f);
        button->Press();
        EXPECT_EQ(recorder->recordingEnabled, c.records);
        EXPECT_EQ(button->localVehicleRecorder.get(), recorder) << "the recorder is found either way";
        EXPECT_FLOAT_EQ(AudioListener::volume(), 0.65f);
        button->Release();
        runtime->destroyImmediate(&recorder->object());
        runtime->destroyImmediate(&button->object());
    }
}

} // namespace
