// The operating system's devices reach the driver's record: SDL events
// pushed under the offscreen video driver go through the event pump, the
// input-action devices and the input manager's bound actions.

#include "GameTest.h"

#include "Inputs/VEKO_InputManager.h"

#include "platform/window/EventPump.h"

#include <SDL.h>

#include <cstdlib>
#include <memory>

namespace {

// Pushes made-up SDL keyboard and controller events and checks the throttle, brake and steering
// values they leave in the input manager's record. SetUp builds the pump and fetches the manager;
// a test then queues an event with push, runs frame to carry it through, and reads record. The
// fixture owns the pump but only borrows the manager, so record needs a SetUp that succeeded.
class SdlDeviceDrivingTest : public game_test::GameTest {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        GameTest::SetUp();
        pump = std::make_unique<platform::EventPump>();
        ASSERT_TRUE(pump->ok());
        // Drop whatever SDL queued while starting up, so a test's first frame sees only the events
        // it pushed.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        manager = VEKO_InputManager::Instance();
        ASSERT_NE(manager, nullptr);
        frames(1);
    }
    void TearDown() override {
        pump.reset();
        GameTest::TearDown();
    }
    void frame() {
        // Pump first, so that the frame that follows already sees the event.
        pump->pump(*runtime);
        frames(1);
    }
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    const VEKO_Inputs& record() const { return *manager->GetInputs(); }

    std::unique_ptr<platform::EventPump> pump;
    VEKO_InputManager* manager = nullptr;
};

TEST_F(SdlDeviceDrivingTest, KeyPressGivesFullThrottleAndReleaseTakesItBack) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_W;
    push(e);
    frame();
    EXPECT_EQ(record().throttleInput, 1.0f);
    // The scancode stays from the press, so the release is for the same key.
    e.type = SDL_KEYUP;
    push(e);
    frame();
    EXPECT_EQ(record().throttleInput, 0.0f);
}

TEST_F(SdlDeviceDrivingTest, ControllerStickSteersBothWaysAndTriggerBrakes) {
    struct Case {
        Sint16 value;
        float steer;
    };
    // Using -32767 keeps the two ends symmetric; the final 0 checks that the steering returns to
    // centre.
    for (const Case& c : {Case{32767, 1.0f}, Case{-32767, -1.0f}, Case{0, 0.0f}}) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
        e.caxis.value = c.value;
        push(e);
        frame();
        EXPECT_NEAR(record().steerInput, c.steer, 1e-4f) << c.value;
    }
    SDL_Event trigger{};
    trigger.type = SDL_CONTROLLERAXISMOTION;
    trigger.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERLEFT;
    trigger.caxis.value = 32767;
    push(trigger);
    frame();
    EXPECT_NEAR(record().brakeInput, 1.0f, 1e-4f);
}

} // namespace
