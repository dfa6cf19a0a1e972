// The two orbit cameras: the garage camera's auto-rotation, finger and mouse
// drags with inertia, pinch and wheel zoom, interface elements that swallow
// touches, and the manual glide; the showroom camera's drags and pitch limits.

#include "GameTest.h"

#include "Camera/VEKO_CameraCarSelection.h"
#include "Camera/VEKO_ShowroomCamera.h"

#include "platform/input/InputSystem.h"
#include "platform/render/Screen.h"
#include "platform/time/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventData.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

using namespace platform;

namespace {

constexpr float kDt = 0.02f; // s, the fixture's frame

// Sets up one garage camera around a pivot, driven by simulated touches; the mouse test switches
// mouse reading on for itself.
class GarageCameraTest : public game_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Screen::setSize(1280, 720);
        pivot = runtime->createObject("Pivot");
        pivot->setPosition(Vec3(0, 0.6f, 1));
        Object* lens = runtime->createObject("GarageCamera");
        // The camera takes its starting pitch from this pose on its first frame, which is why the
        // first test finds y at 10.
        lens->setRotation(Quat::euler(10, 0, 0));
        camera = lens->addComponent<VEKO_CameraCarSelection>();
        camera->target = pivot;
        camera->readMouse = false;
        frames(1);
        // Cleared after the first frame, so that a spin the camera may start with does not add to
        // the angles the tests compute.
        camera->touchRotationSpeed = 0.0f;
    }
    void TearDown() override {
        // The screen size is global state, so it is put back before the next test can see it.
        Screen::reset();
        GameTest::TearDown();
    }
    Touchscreen& touches() { return InputSystem::instance().touches(); }
    // A 400 x 200 interface panel in the bottom left corner of the screen.
    void panel() {
        runtime->createObject("EventSystem")->addComponent<ui::EventSystem>();
        Object* canvas = runtime->createObject("Canvas");
        canvas->addComponent<ui::Canvas>();
        Object* box = runtime->createObject("Box");
        box->setParent(canvas, false);
        auto* rect = box->addComponent<ui::RectTransform>();
        // With anchors and pivot at the corner, the box covers x 0 to 400 and y 0 to 200. Points
        // such as (100, 100) and (300, 100) are on it, (800, 400) is not.
        rect->anchorMin = rect->anchorMax = Vec2(0, 0);
        rect->pivot = Vec2(0, 0);
        rect->sizeDelta = Vec2(400, 200);
        box->addComponent<ui::Image>();
        frames(1);
    }
    Object* pivot = nullptr;
    VEKO_CameraCarSelection* camera = nullptr;
};

TEST_F(GarageCameraTest, WithoutTouchesItCirclesAt25DegreesASecondAndSettlesToPitch10) {
    EXPECT_NEAR(camera->y, 10.0f, 1e-3f); // taken from its own pose at start
    camera->y = 40.0f;
    const float x0 = camera->x;
    frames(10);
    // 25 degrees a second over 10 frames of 0.02 s makes 5 degrees.
    EXPECT_NEAR(camera->x, x0 + 25.0f * kDt * 10, 1e-3f);
    EXPECT_LT(camera->y, 40.0f);
    // 1500 frames are 30 s, or 750 degrees of turning. That is more than two full circles, so the
    // range check on x at the end also proves that the angle wraps.
    frames(1500);
    EXPECT_NEAR(camera->y, 10.0f, 0.05f);
    // The camera sits on its orbit, looking at the pivot.
    const Vec3 offset = camera->object().position() - pivot->position();
    EXPECT_NEAR(offset.magnitude(), camera->distance, 1e-3f);
    EXPECT_NEAR(Vec3::dot(camera->object().forward(), offset.normalized()), -1.0f, 1e-4f);
    EXPECT_GE(camera->x, 0.0f);
    EXPECT_LT(camera->x, 360.0f);
}

TEST_F(GarageCameraTest, AFlickSpinsOnAndSlowsDown) {
    touches().begin(0, {600, 400});
    // The touch needs a frame of its own before it moves, so that the next frame sees a drag of
    // exactly 40 px.
    frames(1);
    EXPECT_TRUE(camera->isTouchingScreen);
    const float before = camera->x;
    touches().move(0, {640, 400});
    frames(1);
    // The drag turns the camera by 40 px x 25 x dt, and the same again as inertia.
    EXPECT_NEAR(camera->touchRotationSpeed, 40.0f * 25.0f * kDt * (1.0f - 5.0f * kDt), 1e-3f);
    // 40 x 25 x 0.02 is 20 degrees for the drag, plus 20 for the inertia, so 40 in all. The
    // inertia is applied before it is damped to 18, and the auto-rotation adds nothing while the
    // finger is down.
    EXPECT_NEAR(camera->x, before + 2 * 40.0f * 25.0f * kDt, 1e-3f);
    touches().end(0, {640, 400});
    frames(1);
    EXPECT_FALSE(camera->isTouchingScreen);
    float spin = camera->touchRotationSpeed;
    EXPECT_GT(spin, 0.0f);
    for (int i = 0; i < 5; ++i) {
        frames(1);
        // Damping takes a tenth of the speed per frame, 5 x 0.02, so 18 becomes 16.2 and then
        // 14.58.
        EXPECT_NEAR(camera->touchRotationSpeed, spin * (1.0f - 5.0f * kDt), 1e-4f);
        spin = camera->touchRotationSpeed;
    }
    frames(300);
    EXPECT_LT(camera->touchRotationSpeed, 1e-3f);
}

TEST_F(GarageCameraTest, PinchZoomsWithinTwoToTenAndSpreadingComesCloser) {
    touches().begin(0, {500, 360});
    touches().begin(1, {700, 360});
    frames(1);
    const float start = camera->distance;
    touches().move(0, {480, 360});
    touches().move(1, {720, 360});
    frames(1);
    // The gap between the fingers grows from 200 to 240 px, which brings the camera 40 x 2 x 0.02
    // = 1.6 closer.
    EXPECT_NEAR(camera->distance, start - 40.0f * 2.0f * kDt, 1e-3f);
    for (int i = 0; i < 40; ++i) { // pinch far apart, then far together
        touches().move(0, {480.0f - 10 * i, 360});
        touches().move(1, {720.0f + 10 * i, 360});
        frames(1);
    }
    EXPECT_FLOAT_EQ(camera->distance, 2.0f);
    // The gap shrinks by 16 px a step, from 1080 to 136, so the fingers do not cross. Unclamped,
    // that would add about 38 to the distance, well past the limit of 10.
    for (int i = 0; i < 60; ++i) {
        touches().move(0, {100.0f + 8 * i, 360});
        touches().move(1, {1180.0f - 8 * i, 360});
        frames(1);
    }
    EXPECT_FLOAT_EQ(camera->distance, 10.0f);
}

TEST_F(GarageCameraTest, TouchesThatStartOnTheInterfaceNeitherSpinNorZoom) {
    panel();
    const float start = camera->distance;
    touches().begin(0, {100, 100}); // on the panel
    frames(1);
    EXPECT_FALSE(camera->isTouchingScreen);
    float x = camera->x;
    // Off the panel, these 200 px would turn the camera by 100 degrees, and by as much again
    // through inertia.
    touches().move(0, {300, 100});
    frames(1);
    EXPECT_NEAR(camera->x, x + 25.0f * kDt, 1e-3f); // only the auto-rotation
    touches().end(0, {300, 100});
    frames(2);

    touches().begin(0, {100, 100});
    touches().begin(1, {300, 100});
    frames(1);
    // The gap grows from 200 to 300 px, worth 4 units of zoom elsewhere. Both fingers stay on the
    // panel throughout.
    touches().move(0, {50, 100});
    touches().move(1, {350, 100});
    frames(1);
    EXPECT_FLOAT_EQ(camera->distance, start);
}

TEST_F(GarageCameraTest, TheMouseDragsAndItsWheelZoomsOffTheInterface) {
    panel();
    camera->readMouse = true;
    Mouse& mouse = InputSystem::instance().mouse();
    mouse.setPosition({800, 400});
    mouse.setButton("leftButton", true);
    frames(1);
    EXPECT_TRUE(camera->isTouchingScreen);
    // Starting from 100 keeps the expected 20 degrees to the left clear of the wrap at 0.
    camera->x = 100.0f;
    const float x = camera->x;
    mouse.addDelta({-20, 0});
    frames(1);
    EXPECT_NEAR(camera->x, x - 2 * 20.0f * 25.0f * kDt, 1e-3f);
    mouse.setButton("leftButton", false);
    frames(1);
    EXPECT_FALSE(camera->isTouchingScreen);

    const float start = camera->distance;
    mouse.addScroll({0, 2});
    frames(1);
    EXPECT_FLOAT_EQ(camera->distance, start - 2 * VEKO_CameraCarSelection::kWheelZoomStep);
    // The same scroll as before, so the pointer's place is the one thing that can explain the
    // unchanged distance.
    mouse.setPosition({100, 100}); // over the panel
    mouse.addScroll({0, 2});
    frames(1);
    EXPECT_FLOAT_EQ(camera->distance, start - 2 * VEKO_CameraCarSelection::kWheelZoomStep);
    for (int i = 0; i < 20; ++i) {
        mouse.setPosition({800, 400});
        mouse.addScroll({0, -3});
        frames(1);
    }
    EXPECT_FLOAT_EQ(camera->distance, 10.0f);
}

TEST_F(GarageCameraTest, TheManualGlideStopsAtTheThreeQuarterViewAndATouchEndsItEarly) {
    camera->distance = 8.0f;
    // This call does more than end the rotation: it starts a glide towards yaw 140, pitch 3 and
    // distance 5. The flag moveCamera is false while the glide runs and true once it has arrived
    // or a touch has ended it.
    camera->StopAutoRotation();
    frames(400);
    EXPECT_TRUE(camera->moveCamera);
    EXPECT_NEAR(camera->x, 140.0f, 0.1f);
    EXPECT_NEAR(camera->y, 3.0f, 0.1f);
    EXPECT_NEAR(camera->distance, 5.0f, 0.05f);
    const float x = camera->x;
    frames(20);
    EXPECT_FLOAT_EQ(camera->x, x); // stopped: no auto-rotation in manual mode

    camera->StartAutoRotation();
    EXPECT_TRUE(camera->zoomFinger);
    // Puts the camera 140 degrees from its goal, so the glide is still under way when the finger
    // lands.
    camera->x = 0.0f;
    camera->StopAutoRotation();
    frames(2);
    EXPECT_FALSE(camera->moveCamera);
    touches().begin(0, {600, 400});
    frames(1);
    EXPECT_TRUE(camera->moveCamera);
    const float handed = camera->x;
    frames(5);
    EXPECT_NEAR(camera->x, handed, 1e-3f); // the glide no longer pulls
}

// Needs no runtime or target, because OnDrag just adds to the orbit angles. The delta (10, 5)
// gives +2 for yaw and -1 for pitch, so the vertical axis is inverted.
TEST(ShowroomCameraDrag, DragsMoveTheOrbitScaledByTheDragSpeed) {
    VEKO_ShowroomCamera camera;
    ui::PointerEventData drag;
    drag.delta = Vec2(10, 5);
    camera.OnDrag(drag);
    EXPECT_FLOAT_EQ(camera.orbitX, 10 * 10 * 0.02f);
    EXPECT_FLOAT_EQ(camera.orbitY, -5 * 10 * 0.02f);
}

class ShowroomCameraTest : public game_test::GameTest {};

TEST_F(ShowroomCameraTest, PitchStaysBetween5And35WhateverTheDrags) {
    Object* pivot = runtime->createObject("Pivot");
    auto* camera = runtime->createObject("Showroom")->addComponent<VEKO_ShowroomCamera>();
    camera->target = pivot;
    // Without smoothing the camera reaches its orbit in a single frame, so pose and angles can be
    // compared at once.
    camera->smooth = false;
    for (float pitch : {-720.0f, -200.0f, 0.0f, 20.0f, 90.0f, 400.0f}) {
        camera->orbitY = pitch;
        frames(1);
        EXPECT_GE(camera->orbitY, 5.0f) << pitch;
        EXPECT_LE(camera->orbitY, 35.0f) << pitch;
        const Vec3 euler = camera->object().rotation().eulerAngles();
        EXPECT_NEAR(euler.x, camera->orbitY, 1e-2f) << pitch;
        EXPECT_NEAR((camera->object().position() - pivot->position()).magnitude(), 8.0f, 1e-3f);
    }
    const float x = camera->orbitX;
    frames(10);
    // 10 frames of 0.02 s at 5 degrees a second make 1 degree. The later check expects the same
    // sum, as the toggle must stop the turning.
    EXPECT_NEAR(camera->orbitX, x + 10 * kDt * 5.0f, 1e-3f);
    camera->ToggleAutoRotation(false);
    frames(10);
    EXPECT_NEAR(camera->orbitX, x + 10 * kDt * 5.0f, 1e-3f);
}

TEST_F(ShowroomCameraTest, WithoutATargetItWarnsAndSwitchesOff) {
    auto* camera = runtime->createObject("Showroom")->addComponent<VEKO_ShowroomCamera>();
    frames(1);
    EXPECT_FALSE(camera->enabled());
    EXPECT_TRUE(log.contains("Camera target not found!"));
}

} // namespace
