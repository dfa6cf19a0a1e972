// The on-screen driving controls: pedal ramps, the steering wheel's angle
// and return, the joystick, the camera drag panel handing taps to buttons,
// the layouts, and the input manager copying the outputs into the record.
// Pointers go through the event system as a finger would.

#include "HUDTestSupport.h"

#include "Camera/VEKO_Camera.h"
#include "Data Assets/MobileController.h"
#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Data Assets/VEKO_Settings.h"
#include "UI/VEKO_MobileInputs.h"
#include "UI/VEKO_UIController.h"
#include "UI/VEKO_UI_Drag.h"
#include "UI/VEKO_UI_Joystick.h"
#include "UI/VEKO_UI_SteeringWheelController.h"

#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"

using namespace platform;

namespace {

// Builds small on-screen controls in code and checks how touches become driving inputs. The canvas
// has the same size as the screen, so test coordinates are plain pixels. A touch goes through the
// event system or, where only the arithmetic matters, is written straight into a control's fields
// or handlers. The frames that follow let the controls update, and their outputs are read after
// that. MobileLayoutTest below adds the component that combines these controls.
class MobileInputsTest : public game_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Screen::setSize(800, 600);
        canvas = runtime->createObject("Canvas");
        canvas->addComponent<ui::Canvas>()->referenceResolution = {800, 600};
        canvas->addComponent<ui::RectTransform>();
        events = runtime->createObject("EventSystem")->addComponent<ui::EventSystem>();
        // Pointers then come only from the tests' own processPointer calls, and no real mouse or
        // touch state can mix in while frames run.
        events->readInputDevices = false;
        settings = VEKO_RuntimeSettings::VEKOSettingsInstance();
    }
    void TearDown() override {
        Screen::reset();
        GameTest::TearDown();
    }

    // An image rectangle centred at a screen point (the canvas is 1:1 with the screen).
    Object* rect(const std::string& name, Vec2 centre, Vec2 size, Object* parent = nullptr) {
        Object* o = runtime->activeScene().createObject(name, parent ? parent : canvas);
        auto* rt = o->addComponent<ui::RectTransform>();
        // With both anchors on the parent's lower left corner, the position counts from that
        // corner and sizeDelta is the full size.
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->anchoredPosition = centre;
        rt->sizeDelta = size;
        o->addComponent<ui::Image>();
        return o;
    }
    VEKO_UIController* pedal(const std::string& name, Vec2 centre) {
        Object* o = rect(name, centre, {80, 80});
        o->addComponent<ui::Button>();
        return o->addComponent<VEKO_UIController>();
    }
    VEKO_UI_SteeringWheelController* wheel(Vec2 centre) {
        Object* o = rect("Wheel", centre, {200, 200});
        // The wheel is switched off while it is put together, so its controller starts with the
        // CanvasGroup already present.
        o->setActive(false);
        o->addComponent<ui::CanvasGroup>();
        auto* w = o->addComponent<VEKO_UI_SteeringWheelController>();
        o->setActive(true);
        return w;
    }
    // The wheel held with the touch on its centre (dead zone: the angle stays).
    void holdAt(VEKO_UI_SteeringWheelController* w, float angle) {
        w->steeringWheelPressed = true;
        w->steeringWheelTouchPos = w->steeringWheelCenter;
        // The angle is written directly, and the next frame limits it and derives the input from
        // it. The wheel stays held until Release is called, so it does not start to return.
        w->steeringWheelAngle = angle;
        frames(1);
    }

    // A second call with the same id and true, at another point, counts as a drag of the same
    // finger. Up must use the id that went down.
    void down(Vec2 p, int id = 0) { events->processPointer(id, p, true); }
    void up(Vec2 p, int id = 0) { events->processPointer(id, p, false); }

    Object* canvas = nullptr;
    ui::EventSystem* events = nullptr;
    VEKO_Settings* settings = nullptr;
};

TEST_F(MobileInputsTest, PedalRampsUpAndDownInAFifthOfASecond) {
    VEKO_UIController* throttle = pedal("Throttle", {700, 100});
    frames(1);
    down({700, 100});
    // The input climbs by 5 per second: 0.1 s gives 0.5 and 0.2 s gives 1. Five more frames would
    // reach 1.25 without the limit.
    frames(10, 0.01f); // 0.1 s
    EXPECT_NEAR(throttle->input, 0.5f, 1e-4f);
    frames(10, 0.01f);
    EXPECT_NEAR(throttle->input, 1.0f, 1e-6f);
    frames(5, 0.01f);
    EXPECT_EQ(throttle->input, 1.0f); // kept within 0..1
    up({700, 100});
    // 20 frames of 0.01 s are just long enough to fall from 1 to 0 at the same rate.
    frames(20, 0.01f);
    EXPECT_NEAR(throttle->input, 0.0f, 1e-4f);

    throttle->button->setInteractable(false);
    down({700, 100});
    frames(10, 0.01f);
    EXPECT_EQ(throttle->input, 0.0f); // a disabled button reads 0 even while touched
    EXPECT_FALSE(throttle->isPressing);
}

TEST_F(MobileInputsTest, WheelAngleToInput) {
    VEKO_UI_SteeringWheelController* w = wheel({200, 200});
    // The input is the angle divided by the maximum of 270, with two decimals kept: 135 gives 0.5,
    // and 33.75 gives 0.125, which reads as 0.12. 300 is first limited to 270 and gives 1.
    const std::pair<float, float> table[] = {{270, 1.0f}, {300, 1.0f}, {135, 0.5f}, {33.75f, 0.12f},
                                             {-135, -0.5f}, {0, 0.0f}};
    for (const auto& [angle, input] : table) {
        SCOPED_TRACE(angle);
        holdAt(w, angle);
        EXPECT_FLOAT_EQ(w->input, input);
        EXPECT_LE(std::fabs(w->steeringWheelAngle), 270.0f);
    }
}

TEST_F(MobileInputsTest, ReleasedWheelReturnsAtTwoThousandDegreesPerSecond) {
    VEKO_UI_SteeringWheelController* w = wheel({200, 200});
    holdAt(w, 90);
    w->Release();
    // Two frames of 0.015 s at 2000 degrees per second turn the wheel back by 60, from 90 to 30.
    // The third frame covers the last 30 without passing zero.
    frames(2, 0.015f);
    EXPECT_NEAR(w->steeringWheelAngle, 30.0f, 1e-3f);
    frames(1, 0.015f); // 0.045 s in all
    EXPECT_NEAR(w->steeringWheelAngle, 0.0f, 1e-3f);
    EXPECT_EQ(w->input, 0.0f);

    holdAt(w, 15); // less than the reset speed of 20: snaps
    w->Release();
    // At the normal rate a frame of 0.001 s would turn only 2 degrees and leave 13, so reading
    // exactly 0 shows the snap.
    frames(1, 0.001f);
    EXPECT_EQ(w->steeringWheelAngle, 0.0f);
}

TEST_F(MobileInputsTest, DraggingTheWheelTurnsItAndATapReleasesIt) {
    VEKO_UI_SteeringWheelController* w = wheel({200, 200});
    frames(1);
    down({200, 290}); // straight up from the centre
    frames(1);
    EXPECT_TRUE(w->IsPressed());
    // The finger goes from 90 pixels above the centre to 90 pixels right of it. The wheel turns by
    // the change in direction, not by the distance moved.
    events->processPointer(0, {290, 200}, true); // a quarter turn clockwise
    frames(1);
    EXPECT_NEAR(w->steeringWheelAngle, 90.0f, 1e-2f);
    // 90 / 270 is 0.333, kept as 0.33.
    EXPECT_NEAR(w->input, 0.33f, 1e-6f);
    // Rotation reads as a positive angle, so -90 appears as 270.
    EXPECT_NEAR(w->steeringWheelRect->rotation(), 270.0f, 1e-2f); // drawn clockwise (-90)
    up({290, 200});
    EXPECT_FALSE(w->IsPressed());

    // A touch inside the dead zone does not turn it.
    frames(10);
    // Both points lie within a few pixels of the centre, where a tiny movement would mean a large
    // change of direction.
    down({202, 202});
    events->processPointer(0, {203, 198}, true);
    frames(1);
    EXPECT_EQ(w->steeringWheelAngle, 0.0f);
    up({203, 198}); // lifted without ever dragging
    EXPECT_FALSE(w->IsPressed());
}

TEST_F(MobileInputsTest, ZeroMaximumAngleAndZeroRadiusDoNotDivideByZero) {
    VEKO_UI_SteeringWheelController* w = wheel({200, 200});
    // The held angle of 40 would be divided by this value. With a maximum of zero the input must
    // come out as 0, not as infinity or NaN.
    w->steeringWheelMaximumsteerAngle = 0;
    holdAt(w, 40);
    EXPECT_EQ(w->input, 0.0f);

    // A background without size gives the joystick a radius of zero, the divisor for the drag
    // offset.
    Object* bg = rect("Joystick", {600, 200}, {0, 0});
    auto* joystick = bg->addComponent<VEKO_UI_Joystick>();
    joystick->backgroundSprite = bg->getComponent<ui::RectTransform>();
    frames(1);
    // The handler is called directly with just a position, so no hit test is involved; a rectangle
    // of zero size could hardly be hit.
    ui::PointerEventData drag;
    drag.position = {650, 200};
    joystick->onDrag(drag);
    EXPECT_EQ(joystick->inputVector, Vec2());
}

TEST_F(MobileInputsTest, JoystickFollowsTheDragWithinItsRadius) {
    // A background 100 wide gives a radius of 50. A drag 100 to the right is cut to an input of 1
    // with the handle at 50, and a drag of 25 gives 0.5.
    Object* bg = rect("Joystick", {600, 200}, {100, 100});
    Object* handle = rect("Handle", {0, 0}, {40, 40}, bg);
    auto* joystick = bg->addComponent<VEKO_UI_Joystick>();
    joystick->backgroundSprite = bg->getComponent<ui::RectTransform>();
    joystick->handleSprite = handle->getComponent<ui::RectTransform>();
    frames(1);
    ui::PointerEventData drag;
    drag.position = {700, 200}; // twice the radius to the right
    joystick->onDrag(drag);
    EXPECT_NEAR(joystick->inputHorizontal(), 1.0f, 1e-5f);
    EXPECT_NEAR(joystick->inputVertical(), 0.0f, 1e-5f);
    EXPECT_NEAR(joystick->handleSprite->anchoredPosition.x, 50.0f, 1e-4f);
    drag.position = {625, 200}; // half the radius
    joystick->onDrag(drag);
    EXPECT_NEAR(joystick->inputHorizontal(), 0.5f, 1e-5f);
    // Lifting the finger resets both the input and the handle at once, with no frame in between.
    joystick->onPointerUp(drag);
    EXPECT_EQ(joystick->inputVector, Vec2());
    EXPECT_EQ(joystick->handleSprite->anchoredPosition, Vec2());
}

TEST_F(MobileInputsTest, TapOverAButtonUnderTheDragPanelPressesItAndDoesNotOrbit) {
    ground();
    VEKO_SceneManager::Instance();
    VEKO_CarController* car = VEKO::SpawnVKO(Resources::loadTemplate("CityHatch"), Vec3(0, 0.5f, 0),
                                             Quat::identity(), true, true, false);
    ASSERT_NE(car, nullptr);
    Object* rig = runtime->createObject("ChaseCamera");
    auto* camera = rig->addComponent<VEKO_Camera>();
    // These frames let the scene manager take this camera as the active one. The orbit checks
    // below read its state, so the test stops here if another camera is active.
    frames(2);
    ASSERT_EQ(VEKO_SceneManager::Instance()->activePlayerCamera.get(), camera);

    Object* buttonObject = rect("Button", {100, 100}, {80, 80});
    auto* button = buttonObject->addComponent<ui::Button>();
    auto* pressed = buttonObject->addComponent<VEKO_UIController>();
    int clicks = 0;
    button->onClick.subscribe([&clicks] { ++clicks; });
    Object* panelObject = rect("DragPanel", {400, 300}, {800, 600}); // on top of the button
    // A fully transparent panel still takes the touch, which lets it cover the whole screen
    // unseen.
    panelObject->getComponent<ui::Image>()->color = Color(0, 0, 0, 0);
    auto* panel = panelObject->addComponent<VEKO_UI_Drag>();
    frames(1);

    // The panel is hit first and looks for a button beneath the finger. It remembers that button
    // as its target and passes the press on to it.
    down({100, 100});
    EXPECT_TRUE(pressed->isPressing);
    EXPECT_EQ(panel->targetButton.get(), button);
    // The finger moves 40 pixels in both directions, to the button's corner. Because the touch
    // began on a button, the whole gesture belongs to the button and the camera stays still.
    events->processPointer(0, {140, 140}, true); // moves past the drag threshold
    frames(1);
    EXPECT_FALSE(camera->orbitHolding);
    up({140, 140});
    EXPECT_FALSE(pressed->isPressing);
    // Exactly one click: the movement does not cancel it, and passing it through the panel does
    // not double it.
    EXPECT_EQ(clicks, 1);

    // The button covers 60 to 140 on both axes, so this touch finds no target and its drag goes to
    // the camera until the finger lifts.
    down({500, 400}); // empty screen: orbits
    events->processPointer(0, {560, 400}, true);
    EXPECT_TRUE(camera->orbitHolding);
    up({560, 400});
    EXPECT_FALSE(camera->orbitHolding);
    EXPECT_EQ(clicks, 1);
}

// Adds one VEKO_MobileInputs with its pedals, steer buttons and wheel on the shared canvas. Tests
// change the layout in the settings or the state of single controls, run frames, and read the
// combined outputs.
class MobileLayoutTest : public MobileInputsTest {
protected:
    void SetUp() override {
        MobileInputsTest::SetUp();
        settings->mobileControllerEnabled = true;
        Object* root = runtime->createObject("Mobile");
        // The root stays inactive until all controls are assigned, so the component does not start
        // with missing ones. The frame at the end applies the layout once before a test begins.
        root->setActive(false);
        mobile = root->addComponent<VEKO_MobileInputs>();
        mobile->mobileCanvas = canvas;
        mobile->throttle = pedal("Throttle", {700, 100});
        mobile->brake = pedal("Brake", {600, 100});
        mobile->left = pedal("Left", {100, 100});
        mobile->right = pedal("Right", {200, 100});
        mobile->nos = pedal("Nos", {700, 200});
        mobile->steeringWheel = wheel({150, 250});
        root->setActive(true);
        frames(1);
    }
    VEKO_MobileInputs* mobile = nullptr;
};

TEST_F(MobileLayoutTest, EachLayoutShowsItsSteeringControls) {
    struct Case { MobileController layout; bool wheel, buttons; };
    // The last two columns are the expected visibility of the wheel and of the left and right
    // buttons. Gyro and Joystick show neither.
    const Case cases[] = {{MobileController::TouchScreen, false, true},
                          {MobileController::Gyro, false, false},
                          {MobileController::SteeringWheel, true, false},
                          {MobileController::Joystick, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        // The layout is changed on a running component, and one frame is enough for it to take
        // effect.
        settings->mobileController = c.layout;
        frames(1);
        EXPECT_EQ(mobile->steeringWheel->object().activeSelf(), c.wheel);
        EXPECT_EQ(mobile->left->object().activeSelf(), c.buttons);
        EXPECT_EQ(mobile->right->object().activeSelf(), c.buttons);
    }
}

TEST_F(MobileLayoutTest, OutputsCombineAndClampAndFeedTheRecord) {
    settings->mobileController = MobileController::TouchScreen;
    frames(1);
    // Left starts at full while right still has to climb. After 30 frames both are at 1 and the
    // steering is their difference, 0.
    mobile->left->input = 1.0f; // both steer buttons cancel out
    mobile->left->isPressing = true;
    mobile->right->isPressing = true;
    mobile->throttle->isPressing = true;
    frames(30);
    EXPECT_EQ(mobile->steerInput, 0.0f);
    EXPECT_EQ(mobile->throttleInput, 1.0f);

    mobile->throttle->isPressing = false;
    mobile->left->isPressing = mobile->right->isPressing = false;
    // All controls are released and given time to fall back to 0, so the next part does not start
    // with leftovers.
    frames(30);
    mobile->throttle->input = 0.6f;
    // Sensitivity sets the speed of the ramp. At zero the input stays where it is, even while the
    // pedal is pressed.
    mobile->throttle->sensitivity = 0.0f; // held at 0.6
    mobile->throttle->isPressing = true;
    mobile->nos->isPressing = true;
    frames(30);
    // Nitrous adds its own 1 to the throttle, so the sum is 1.6 before the limit.
    EXPECT_EQ(mobile->throttleInput, 1.0f); // 0.6 + nitrous, clamped
    EXPECT_EQ(mobile->nosInput, 1.0f);

    const VEKO_InputsPtr& record = VEKO_InputManager::Instance()->GetInputs();
    // The input manager copies the outputs into the record during a frame, so one has to pass
    // before the values are read.
    frames(1);
    EXPECT_EQ(record->throttleInput, 1.0f);
    EXPECT_EQ(record->nosInput, 1.0f);

    // Switched off: the canvas hides and the outputs stay as they were.
    settings->mobileControllerEnabled = false;
    frames(2);
    EXPECT_FALSE(canvas->activeSelf());
    EXPECT_EQ(mobile->throttleInput, 1.0f);
}

} // namespace
