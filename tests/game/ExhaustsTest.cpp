// Exhausts on the real car: smoke that follows the throttle while slow,
// lift-off pops that run out, nitrous flames, the flare, and the pop sound.

#include "HUDTestSupport.h"

#include "Vehicle/VEKO_Audio.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Exhaust.h"
#include "Vehicle/VEKO_Exhausts.h"
#include "Vehicle/VEKO_OtherAddons.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Object.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"

#include <cmath>

namespace {

using platform::Color;
using platform::Vec3;

// Works on the first exhaust of the car's add-ons. Tests script the car through run() and then
// read the smoke, the flame and its light.
class ExhaustsTest : public game_test::HUDTest {
protected:
    void SetUp() override {
        HUDTest::SetUp();
        // Each link on the way to the particle system is asserted, because a fatal failure in
        // SetUp keeps the test body from running on null pointers.
        VEKO_OtherAddons* addons = car->OtherAddonsManager();
        ASSERT_NE(addons, nullptr);
        exhausts = addons->Exhausts();
        ASSERT_NE(exhausts, nullptr);
        ASSERT_FALSE(exhausts->Exhaust().empty());
        exhaust = exhausts->Exhaust().front().get();
        ASSERT_NE(exhaust, nullptr);
        // The construction defaults, whatever the template stores.
        exhaust->minSize = 1.0f;
        exhaust->maxSize = 4.0f;
        smoke = exhaust->particle.get();
        ASSERT_NE(smoke, nullptr);
        ASSERT_NE(exhaust->flame.get(), nullptr);
        ASSERT_NE(exhaust->flameLight.get(), nullptr);
        // Smoke and flames need a running engine, so a test that wants a dark exhaust stops it
        // again.
        car->Engine()->engineRunning = true;
    }
    // Frames of 20 ms with the car held at a scripted state.
    void run(float kmh, float throttle, float rpm, int count, float nitrous = 0.0f) {
        for (int i = 0; i < count; ++i) {
            // Written again before each frame, so that whatever the car's own update does to these
            // fields does not carry over into the next one.
            car->speed = kmh;
            car->throttleInput_V = throttle;
            car->engineRPM = rpm;
            car->nosInput_V = nitrous;
            frames(1);
        }
    }
    // Frames of a pop at 5200 RPM until it stops (or 2 s), in s.
    float popSeconds(float throttle) {
        int popped = 0;
        // Counts the popping frames up to the first one without a pop: 25 of them make 0.5 s. A
        // pop that never ends stops at 100 frames and reads as 2 s, and one that never starts
        // reads as 0.
        for (int i = 0; i < 100; ++i) {
            run(0, throttle, 5200, 1);
            if (!exhaust->popping) break;
            ++popped;
        }
        return popped * 0.02f;
    }

    VEKO_Exhausts* exhausts = nullptr;
    VEKO_Exhaust* exhaust = nullptr;
    platform::ParticleSystem* smoke = nullptr;
};

TEST_F(ExhaustsTest, SmokeFollowsTheThrottleWhileTheCarIsSlow) {
    struct Case {
        float kmh, throttle;
        bool emitting;
        float rate, speed, size;
    };
    // The values are the full-throttle ones scaled by the throttle, with a floor. Half throttle
    // gives 20 × 0.5 = 10, 1 × 0.5 = 0.5 and 4 × 0.5 = 2, while no throttle leaves the floors of
    // 5, 0.1 and 1.
    const Case cases[] = {
        {10, 0.5f, true, 10, 0.5f, 2},
        {10, 0.0f, true, 5, 0.1f, 1},
        {20, 1.0f, true, 20, 1.0f, 4},
        {30, 0.5f, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Two frames for each case, because the smoke follows the throttle one frame late.
        run(c.kmh, c.throttle, 2000, 2);
        EXPECT_EQ(smoke->isEmitting(), c.emitting) << c.kmh << " km/h";
        if (!c.emitting) continue;
        EXPECT_FLOAT_EQ(smoke->emission.rateOverTime, c.rate) << c.kmh << " km/h, throttle " << c.throttle;
        EXPECT_FLOAT_EQ(smoke->main.startSpeed.constant(), c.speed);
        EXPECT_FLOAT_EQ(smoke->main.startSize.constant(), c.size);
    }
    // Back below 25 km/h the smoke starts at once and follows the throttle a frame later.
    run(10, 0.5f, 2000, 1);
    EXPECT_TRUE(smoke->isEmitting());
    run(10, 1.0f, 2000, 1);
    EXPECT_FLOAT_EQ(smoke->emission.rateOverTime, 20.0f);
}

TEST_F(ExhaustsTest, ALiftOffPopRunsOutAfterHalfASecondAndReArmsOnThrottle) {
    // Exactly at the lift-off throttle the pop must run out too, not restart every frame.
    for (float throttle : {0.0f, 0.25f}) {
        run(0, 1.0f, 5200, 2); // on the throttle: armed
        EXPECT_FALSE(exhaust->popping);
        const float seconds = popSeconds(throttle);
        EXPECT_NEAR(seconds, 0.5f, 0.03f) << "throttle " << throttle;
        // Half a second more at the same throttle and revs brings no second pop. The next pass of
        // the loop goes back to full throttle first, and that arms it again.
        run(0, throttle, 5200, 25); // the revs stay in range: still no pop
        EXPECT_FALSE(exhaust->popping);
        EXPECT_EQ(exhaust->flameLight->intensity, 0.0f);
        EXPECT_FALSE(exhaust->flame->emission.enabled);
    }
    run(0, 0.0f, 4000, 2); // below the pop band
    EXPECT_FALSE(exhaust->popping);
}

TEST_F(ExhaustsTest, NitrousBurnsABlueFlameAndAStoppedEngineIsDark) {
    // With the throttle down and the revs below the pop band, a lift-off pop is ruled out, so this
    // flame comes from the nitrous. At 0.8 it burns, and at 0.7 it is out within one frame.
    run(80, 1.0f, 3000, 2, 0.8f);
    EXPECT_TRUE(exhaust->popping);
    EXPECT_TRUE(exhaust->flame->emission.enabled);
    EXPECT_EQ(exhaust->flame->main.startColor.max, Color(0, 0, 1, 1));
    EXPECT_EQ(exhaust->flameLight->color, Color(0, 0, 1, 1));
    EXPECT_GE(exhaust->flameLight->intensity, 0.75f);
    EXPECT_LE(exhaust->flameLight->intensity, 3.0f);
    run(80, 1.0f, 3000, 1, 0.7f);
    EXPECT_FALSE(exhaust->popping);
    EXPECT_FALSE(exhaust->flame->emission.enabled);

    car->Engine()->engineRunning = false;
    // With the engine running, this speed and throttle would give smoke and this much nitrous a
    // flame, so the dark exhaust is due to the stopped engine.
    run(10, 0.5f, 5200, 2, 0.8f);
    EXPECT_FALSE(smoke->isEmitting());
    EXPECT_FALSE(exhaust->flame->emission.enabled);
    EXPECT_EQ(exhaust->flameLight->intensity, 0.0f);
}

TEST_F(ExhaustsTest, TheFlareStaysFiniteWithTheCameraAtThePipe) {
    ASSERT_NE(exhaust->lensFlare.get(), nullptr);
    platform::Object* eye = runtime->createObject("Eye");
    auto* camera = eye->addComponent<platform::Camera>();
    exhaust->mainCam = camera;
    // The first position puts the camera exactly on the pipe, where the distance is zero and
    // dividing by it would give infinity. The second lies two units straight ahead of the pipe.
    for (const Vec3& at : {exhaust->object().position(),
                           exhaust->object().position() + exhaust->object().forward() * 2.0f}) {
        eye->setPosition(at);
        run(80, 1.0f, 3000, 1, 0.8f);
        EXPECT_TRUE(std::isfinite(exhaust->finalFlareBrightness));
        EXPECT_GT(exhaust->finalFlareBrightness, 0.0f);
        EXPECT_FLOAT_EQ(exhaust->lensFlare->brightness, exhaust->finalFlareBrightness * exhaust->flameLight->intensity);
    }
}

TEST_F(ExhaustsTest, TheFirstExhaustsPopSoundsThroughTheCarsAudio) {
    EXPECT_EQ(exhausts->FirstExhaustPopping(), 0);
    run(0, 1.0f, 5200, 3);
    // Lifting at unchanged revs sets off the pop armed by the full throttle above. Three frames
    // are 0.06 s, well inside its half second, so both the pop and its sound are still going when
    // they are checked.
    run(0, 0.0f, 5200, 3);
    ASSERT_EQ(exhausts->FirstExhaustPopping(), 1);
    platform::AudioSource* pop = car->Audio()->exhaustFlameSound.audioSource.get();
    ASSERT_NE(pop, nullptr) << "the car has a pop clip";
    EXPECT_TRUE(pop->isPlaying());
}

TEST_F(ExhaustsTest, AnExhaustWithoutItsOwnParticleSystemSwitchesItselfOff) {
    platform::Object* pipe = runtime->createObject("BarePipe");
    pipe->setParent(&exhausts->object(), false);
    auto* bare = pipe->addComponent<VEKO_Exhaust>();
    // One frame lets the new exhaust start, find no particle system, log the error with the
    // object's name and switch itself off.
    frames(1);
    EXPECT_FALSE(bare->enabled());
    EXPECT_TRUE(log.contains(platform::LogLevel::Error,
                             "VEKO_Exhaust on BarePipe: no particle system found on this object; the exhaust "
                             "disables itself"));
}

} // namespace
