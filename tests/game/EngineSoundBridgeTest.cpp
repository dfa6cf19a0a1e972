// The engine-sound bridge on a scripted car: it replaces the car's layered
// engine sound, feeds the active set from the second frame on, and swaps to
// the interior set in the hood view.

#include "HUDTestSupport.h"

#include "Audio/VEKO_ZEMBA2.h"
#include "Camera/VEKO_Camera.h"
#include "Vehicle/VEKO_Audio.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Gearbox.h"

#include "platform/audio/EngineSoundSet.h"
#include "platform/core/Object.h"

namespace {

using platform::EngineSoundSet;
using platform::Object;

// Built on HUDTest's scripted car. A test writes the car's state, steps frames and then reads what
// the bridge has passed on to the sets.
class EngineSoundBridgeTest : public game_test::HUDTest {
protected:
    // The bridge on a child of the car, with count sets under it.
    void bridge(int count) {
        // The holder stays inactive while it is built, so the bridge and its sets come alive
        // together at the setActive(true) below and the bridge does not start with sets missing.
        Object* holder = runtime->createObject("EngineSound");
        holder->setActive(false);
        holder->setParent(&car->object(), false);
        zemba = holder->addComponent<VEKO_ZEMBA2>();
        for (int i = 0; i < count; ++i) {
            Object* o = runtime->createObject(i == 0 ? "Exterior" : "Interior");
            o->setParent(holder, false);
            sets.push_back(o->addComponent<EngineSoundSet>());
        }
        holder->setActive(true);
    }
    // Writes a whole driving state, to be called before the frame that should see it. Reverse gets
    // a negative speed, -8 against 40 forwards, so that speed and direction agree. It also sets
    // the engine running, so a test of a stopped engine has to clear that flag afterwards.
    void state(float rpm, float throttle, bool shifting = false, int direction = 1) {
        car->engineRunning = true;
        car->engineRPM = rpm;
        car->speed = direction == 1 ? 40.0f : -8.0f;
        car->throttleInput_P = throttle;
        car->direction = direction;
        car->Gearbox()->shiftingNow = shifting;
    }

    VEKO_ZEMBA2* zemba = nullptr;
    std::vector<EngineSoundSet*> sets;
};

TEST_F(EngineSoundBridgeTest, ASingleSetIsFedFromTheSecondFrameAndTheCarsLayersAreGone) {
    ASSERT_FALSE(car->Audio()->engineSounds.empty());
    bridge(1);
    state(3000, 0.5f);
    // This frame chooses set 0, gives it the RPM limit and clears the car's own layers, while the
    // 3000 RPM written above arrives one frame later.
    frames(1);
    EXPECT_EQ(sets[0]->engineRPM, 0.0f) << "nothing is fed before a set is chosen";
    EXPECT_EQ(zemba->activeIndex, 0);
    EXPECT_EQ(sets[0]->rpmLimit, car->Engine()->maxEngineRPM);
    EXPECT_TRUE(car->Audio()->engineSounds.empty());
    EXPECT_TRUE(car->Audio()->engineSoundsRemoved);
    frames(1);
    EXPECT_EQ(sets[0]->engineRPM, 3000.0f);
    EXPECT_EQ(sets[0]->carSpeed, 40.0f);
    EXPECT_EQ(sets[0]->carMaxSpeed, car->maximumSpeed);
    EXPECT_TRUE(sets[0]->gasPedalPressing);

    struct Case {
        float throttle;
        bool shifting;
        bool pedal;
    };
    // The pedal counts as pressed from a throttle of 0.01 upwards: 0.005 is too little, 0.01 is
    // enough, and the same 0.01 during a shift reads as released.
    for (const Case c : {Case{0.005f, false, false}, Case{0.01f, false, true}, Case{0.01f, true, false}}) {
        state(3000, c.throttle, c.shifting);
        frames(1);
        EXPECT_EQ(sets[0]->gasPedalPressing, c.pedal) << "throttle " << c.throttle << " shifting " << c.shifting;
        EXPECT_EQ(sets[0]->isShifting, c.shifting);
    }

    // In reverse a set without the reverse-gear option never hears it.
    state(1500, 0.5f, false, -1);
    frames(2);
    EXPECT_FALSE(sets[0]->isReversing);
    sets[0]->reverseGearSoundEnabled = true;
    frames(1);
    EXPECT_TRUE(sets[0]->isReversing);
    state(1500, 0.5f);
    frames(1);
    EXPECT_FALSE(sets[0]->isReversing);

    // A stopped engine leaves the set at 0 RPM, even while the set is off.
    sets[0]->setEnabled(false);
    // Cleared by hand because state() would set it to true again. The last feed was 1500 RPM, so
    // the 0 expected below has to be written by the bridge.
    car->engineRunning = false;
    frames(1);
    EXPECT_EQ(sets[0]->engineRPM, 0.0f);
}

TEST_F(EngineSoundBridgeTest, TheHoodViewSwapsToTheInteriorSetAtTheEndOfTheFrame) {
    bridge(2);
    state(2500, 0.5f);
    frames(1);
    ASSERT_EQ(zemba->activeIndex, 0);
    EXPECT_TRUE(sets[0]->object().activeSelf());
    EXPECT_FALSE(sets[1]->object().activeSelf());

    Object* rig = runtime->createObject("VEKO_Camera");
    auto* camera = rig->addComponent<VEKO_Camera>();
    // The camera is handed over after set 0 has been chosen and checked, so the swap below comes
    // from the camera mode.
    zemba->vekoCamera = camera;
    camera->cameraMode = VEKO_Camera::CameraMode::FPS;
    frames(1);
    EXPECT_EQ(zemba->activeIndex, 1);
    EXPECT_FALSE(sets[0]->object().activeSelf());
    EXPECT_TRUE(sets[1]->object().activeSelf());
    // New revs after the swap tell the sets apart: the interior one takes 4000 and the exterior
    // one keeps the 2500 of its last feed.
    state(4000, 0.5f);
    frames(1);
    EXPECT_EQ(sets[1]->engineRPM, 4000.0f);
    EXPECT_EQ(sets[0]->engineRPM, 2500.0f) << "the exterior set is no longer fed";

    // The swap works both ways, and one frame is again enough for it.
    camera->cameraMode = VEKO_Camera::CameraMode::TPS;
    frames(1);
    EXPECT_EQ(zemba->activeIndex, 0);
    EXPECT_TRUE(sets[0]->object().activeSelf());
    EXPECT_FALSE(sets[1]->object().activeSelf());
}

} // namespace
