// Operating-system events into the devices and the runtime, pushed through
// SDL's own queue with SDL_PushEvent under the offscreen video driver: keys,
// the mouse, a hot-plugged game controller, touch fingers, the accelerometer,
// focus and minimise as application pause, and close as quit.

#include "TestRuntime.h"

#include "platform/core/Component.h"
#include "platform/input/InputSystem.h"
#include "platform/window/EventPump.h"

#include <SDL.h>

#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using platform::InputSystem;
using platform::Vec2;
using platform::Vec3;

// Feeds hand-built SDL events to the event pump and checks what comes out in the device state, the
// runtime and this probe. A test fills in an SDL_Event, queues it with push() and calls frame(),
// which pumps the queue and then ticks the runtime. Only after that does it read the keyboard,
// mouse, gamepad, touches or accelerometer from the shared InputSystem. That instance outlives a
// single test, so the fixture resets it on both sides. The probe records the application
// callbacks, and the close check needs the pump alone, without a tick.
class PauseProbe : public platform::Component {
public:
    // One entry per callback, in order, so a pause reported twice would show as an extra element.
    std::vector<bool> pauses;
    bool quitHeard = false;
    void onApplicationPause(bool paused) override { pauses.push_back(paused); }
    void onApplicationQuit() override { quitHeard = true; }
};

class WindowEventsTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        // Has to come before the pump is built: SDL reads the variable when its video subsystem
        // starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        RuntimeTest::SetUp();
        InputSystem::instance().reset();
        pump = std::make_unique<platform::EventPump>();
        ASSERT_TRUE(pump->ok());
        // Drops whatever SDL queued while starting up, so a test sees only the events it causes
        // itself.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        pump.reset();
        InputSystem::instance().reset();
        RuntimeTest::TearDown();
    }
    // SDL copies the event into its queue, so callers may change and push the same variable again.
    // A failed ASSERT leaves only this helper; the calling test carries on.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // The key code and modifiers stay zero, so only the scancode tells the pump which key it is.
    static SDL_Event key(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        return e;
    }
    static SDL_Event windowEvent(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = id;
        return e;
    }
    // Drains the queue into the devices, then runs one frame.
    void frame() {
        pump->pump(*runtime);
        runtime->tick(0.02f); // the input system applies the queue at the frame's start
    }
    InputSystem& input() { return InputSystem::instance(); }

    std::unique_ptr<platform::EventPump> pump;
};

TEST_F(WindowEventsTest, KeysByScancodeNameTheKeyboardControls) {
    struct Case {
        SDL_Scancode code;
        const char* control;
    };
    // The digit row and the keypad must stay apart: SDL_SCANCODE_0 gives "0" while
    // SDL_SCANCODE_KP_0 gives "numpad0".
    const Case cases[] = {{SDL_SCANCODE_W, "w"},           {SDL_SCANCODE_UP, "upArrow"},
                          {SDL_SCANCODE_SPACE, "space"},   {SDL_SCANCODE_LSHIFT, "leftShift"},
                          {SDL_SCANCODE_0, "0"},           {SDL_SCANCODE_9, "9"},
                          {SDL_SCANCODE_F5, "f5"},         {SDL_SCANCODE_KP_0, "numpad0"},
                          {SDL_SCANCODE_ESCAPE, "escape"}, {SDL_SCANCODE_RETURN, "enter"}};
    for (const Case& c : cases) {
        push(key(c.code, true));
        frame();
        EXPECT_TRUE(input().keyboard().isPressed(c.control)) << c.control;
        push(key(c.code, false));
        frame();
        EXPECT_FALSE(input().keyboard().isPressed(c.control)) << c.control;
    }
}

TEST_F(WindowEventsTest, KeyRepeatsAreNotNewPresses) {
    push(key(SDL_SCANCODE_E, true));
    frame();
    EXPECT_TRUE(input().keyboard().wasPressedThisFrame("e"));
    SDL_Event repeat = key(SDL_SCANCODE_E, true);
    // SDL marks a held key this way: another key-down with a non-zero repeat and no key-up in
    // between.
    repeat.key.repeat = 1;
    push(repeat);
    frame();
    EXPECT_TRUE(input().keyboard().isPressed("e"));
    EXPECT_FALSE(input().keyboard().wasPressedThisFrame("e"));
    // ...but text editing takes each repeat as one more press.
    EXPECT_EQ(input().keyboard().keyPresses(), (std::vector<std::string>{"e"}));
    // Down, up, down inside one frame must count as two backspaces. The release of E adds nothing
    // to the list, and the "e" of the previous frame is gone from it.
    push(key(SDL_SCANCODE_E, false));
    push(key(SDL_SCANCODE_BACKSPACE, true));
    push(key(SDL_SCANCODE_BACKSPACE, false));
    push(key(SDL_SCANCODE_BACKSPACE, true));
    frame();
    EXPECT_EQ(input().keyboard().keyPresses(), (std::vector<std::string>{"backspace", "backspace"}));
}

TEST_F(WindowEventsTest, FullscreenKeysAskTheWindow) {
    int toggles = 0;
    pump->onToggleFullscreen = [&] { ++toggles; };
    push(key(SDL_SCANCODE_F11, true));
    SDL_Event altEnter = key(SDL_SCANCODE_RETURN, true);
    // The modifier travels in the event itself; no Alt key-down is pushed. F11 and this one make
    // the two toggles expected below.
    altEnter.key.keysym.mod = KMOD_LALT;
    push(altEnter);
    // Releases Return first, so the plain enter that follows is a fresh press and is turned down
    // only for lacking Alt.
    push(key(SDL_SCANCODE_RETURN, false));
    push(key(SDL_SCANCODE_RETURN, true)); // plain enter
    frame();
    EXPECT_EQ(toggles, 2);
}

TEST_F(WindowEventsTest, TypedTextReachesTheKeyboardForOneFrame) {
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The text is UTF-8, three bytes for two letters. snprintf keeps it inside SDL's fixed-size
    // array and terminates it.
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "h\xC3\xA9");
    push(text);
    frame();
    EXPECT_EQ(input().keyboard().typedText(), "h\xC3\xA9");
    frame();
    EXPECT_EQ(input().keyboard().typedText(), "");
}

TEST_F(WindowEventsTest, MouseMotionButtonsAndWheel) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 40;
    move.motion.y = 30;
    move.motion.xrel = 5;
    move.motion.yrel = 2; // down on screen
    push(move);
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_RIGHT;
    push(button);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    push(wheel);
    // Setting the size after the pushes is early enough, because positions are converted when the
    // queue is pumped. With a height of 100, y = 30 from the top becomes 100 - 30 = 70.
    pump->setSurfaceSize(200, 100);
    frame();
    EXPECT_EQ(input().mouse().delta(), Vec2(5, -2)); // y up
    EXPECT_EQ(input().mouse().position(), Vec2(40, 70)); // from the bottom: a click lands on its own button
    EXPECT_EQ(input().mouse().scroll(), Vec2(0, 1));
    EXPECT_TRUE(input().mouse().isPressed("rightButton"));
    EXPECT_FALSE(input().mouse().isPressed("leftButton"));

    // A finger's synthesised mouse click is not a mouse click.
    SDL_Event fromTouch{};
    fromTouch.type = SDL_MOUSEBUTTONDOWN;
    fromTouch.button.button = SDL_BUTTON_LEFT;
    // SDL puts this id on mouse events it makes up from touches; it is all that sets this press
    // apart from a real left click.
    fromTouch.button.which = SDL_TOUCH_MOUSEID;
    push(fromTouch);
    frame();
    EXPECT_FALSE(input().mouse().isPressed("leftButton"));
}

TEST_F(WindowEventsTest, HotPluggedControllerConnectsTheGamepadAndDrivesItsControls) {
    EXPECT_FALSE(input().gamepad().connected());
    // A virtual joystick makes SDL announce the device itself, so no "added" event is pushed here;
    // the next frame picks it up.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    frame();
    EXPECT_EQ(pump->controllerCount(), 1);
    EXPECT_TRUE(input().gamepad().connected());

    SDL_Event axis{};
    axis.type = SDL_CONTROLLERAXISMOTION;
    axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    // SDL's stick axis grows downwards, so full deflection up is negative and has to come out as
    // +1.
    axis.caxis.value = -32767; // pushed up
    push(axis);
    axis.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    // About half of the 32767 maximum: 16384 / 32767 = 0.50002, within the tolerance below.
    axis.caxis.value = 16384;
    push(axis);
    SDL_Event button{};
    button.type = SDL_CONTROLLERBUTTONDOWN;
    button.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    push(button);
    button.cbutton.button = SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    push(button);
    frame();
    EXPECT_FLOAT_EQ(input().gamepad().readVec2("leftStick").y, 1.0f);
    EXPECT_NEAR(input().gamepad().readFloat("rightTrigger"), 0.5f, 1e-3f);
    EXPECT_TRUE(input().gamepad().isPressed("buttonSouth"));
    EXPECT_EQ(input().gamepad().readVec2("dpad"), Vec2(-1, 0));

    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    frame();
    EXPECT_EQ(pump->controllerCount(), 0);
    EXPECT_FALSE(input().gamepad().connected());
}

TEST_F(WindowEventsTest, FingersBecomeTouchesInPixelsFromTheBottomLeft) {
    pump->setSurfaceSize(200, 100);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 7;
    // Finger coordinates run from 0 to 1 with y down: x = 0.25 * 200 = 50 and y = (1 - 0.2) * 100
    // = 80.
    finger.tfinger.x = 0.25f;
    finger.tfinger.y = 0.2f; // near the top
    push(finger);
    frame();
    ASSERT_EQ(input().touches().touchCount(), 1u);
    const platform::Touch* t = input().touches().findTouch(7);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->phase, platform::TouchPhase::Began);
    EXPECT_NEAR(t->position.x, 50.0f, 1e-3f);
    EXPECT_NEAR(t->position.y, 80.0f, 1e-3f);

    finger.type = SDL_FINGERUP;
    push(finger);
    frame();
    // A lifted finger can still be found in the frame that ends it, which lets code see the Ended
    // phase. The touch is looked up again rather than read through the earlier pointer.
    ASSERT_NE(input().touches().findTouch(7), nullptr);
    EXPECT_EQ(input().touches().findTouch(7)->phase, platform::TouchPhase::Ended);
}

TEST_F(WindowEventsTest, AccelerometerReportsInG) {
    input().accelerometer().setEnabled(true);
    SDL_Event e{};
    e.type = SDL_SENSORUPDATE;
    e.sensor.which = 12345; // no such opened sensor: a pushed reading
    // SDL reports m/s², so one standard gravity downwards reads as -1 g.
    e.sensor.data[1] = -SDL_STANDARD_GRAVITY;
    push(e);
    frame();
    const Vec3 g = input().accelerometer().acceleration();
    EXPECT_NEAR(g.x, 0.0f, 1e-5f);
    EXPECT_NEAR(g.y, -1.0f, 1e-5f);
}

TEST_F(WindowEventsTest, FocusAndMinimisePauseOnceAndCloseQuits) {
    auto* probe = runtime->createObject("Probe")->addComponent<PauseProbe>();
    frame();
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    push(windowEvent(SDL_WINDOWEVENT_MINIMIZED)); // still paused: no second report
    frame();
    EXPECT_EQ(probe->pauses, std::vector<bool>{true});
    EXPECT_TRUE(pump->applicationPaused());
    // Undoes the minimise only. The window still lacks focus, so the pause holds until
    // FOCUS_GAINED arrives.
    push(windowEvent(SDL_WINDOWEVENT_RESTORED));
    frame();
    EXPECT_EQ(probe->pauses, std::vector<bool>{true}); // restored but not focused yet
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    frame();
    EXPECT_EQ(probe->pauses, (std::vector<bool>{true, false}));

    EXPECT_FALSE(runtime->quitRequested());
    push(windowEvent(SDL_WINDOWEVENT_CLOSE));
    // No tick here: the quit request and the probe's callback must both happen within the pump
    // call.
    pump->pump(*runtime);
    EXPECT_TRUE(runtime->quitRequested());
    EXPECT_TRUE(probe->quitHeard);
}

} // namespace
