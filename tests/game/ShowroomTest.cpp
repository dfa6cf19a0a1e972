// The village's showroom: the zone by the customisation garage sets the
// player's car on the showroom floor without control, swaps the driving
// camera and HUD for the showroom camera and the customisation panel, DRIVE
// OFF gives it all back, and the zone's marker returns 30 m away.

#include "MenuRoadTest.h"

#include "Camera/VEKO_Camera.h"
#include "Camera/VEKO_ShowroomCamera.h"
#include "Customization/CarDataShop.h"
#include "Customization/VEKO_CustomizationDemo.h"
#include "Customization/VEKO_CustomizationTrigger.h"
#include "Manager/VEKO.h"
#include "Manager/VEKO_SceneManager.h"
#include "UI/VEKO_UIManager.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Customizer.h"
#include "Vehicle/VEKO_Engine.h"

#include "platform/input/InputSystem.h"
#include "platform/math/Quat.h"
#include "platform/render/Render.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/gl/OffscreenContext.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Canvas.h"

#include <cmath>
#include <cstdlib>
#include <string>

using namespace platform;

namespace {

constexpr const char* kCar = "CityHatch";

class ShowroomTest : public game_test::MenuRoadTest {
protected:
    void TearDown() override {
        InputSystem::instance().keyboard().setKey("w", false);
        MenuRoadTest::TearDown();
    }
    void Village(const Color& paint = Color(0.1f, 0.3f, 0.9f, 1)) {
        VEKO_CustomizationLoadout loadout;
        loadout.paint = paint;
        car = VillageWithOwnCar(kCar, loadout);
        ASSERT_NE(car, nullptr);
        zone = runtime->findFirstOfType<VEKO_CustomizationTrigger>();
        demo = VEKO_CustomizationDemo::Instance();
        ASSERT_NE(zone, nullptr);
        ASSERT_NE(demo, nullptr);
        ASSERT_NE(zone->trigger.get(), nullptr);
        spot = demo->location.get();
        ASSERT_NE(spot, nullptr);
        chase = runtime->findFirstOfType<VEKO_Camera>();
        ASSERT_NE(chase, nullptr);
    }
    Vec3 Marker() const { return zone->trigger->position(); }
    Vec3 CarAt() const { return car->transform().position(); }
    // Metres along the ground from the car to the showroom spot (the car settles below the spot's height).
    float FromSpot() const {
        const Vec3 d = CarAt() - spot->position();
        return std::hypot(d.x, d.z);
    }
    // Set down between the zone and the showroom floor, facing the zone, at full throttle.
    bool DriveIntoTheZone(float seconds = 6.0f) {
        VEKO::Transport(car, Vec3(Marker().x, 0.6f, Marker().z + 9.0f), Quat::euler(Vec3(0, 180, 0)));
        InputSystem::instance().keyboard().setKey("w", true);
        const bool posed = runUntil([&] { return demo->IsPosing(); }, seconds);
        InputSystem::instance().keyboard().setKey("w", false);
        return posed;
    }
    bool HudDrawn() const {
        VEKO_UIManager* hud = VEKO_SceneManager::Instance()->activePlayerCanvas.get();
        auto* canvas = hud ? hud->getComponent<ui::Canvas>() : nullptr;
        return canvas && canvas->enabled() && canvas->object().activeInHierarchy();
    }
    bool Driving() const {
        return chase->object().activeInHierarchy() && !demo->showroomCamera->object().activeInHierarchy() &&
               !demo->modificationCanvas->activeInHierarchy() && HudDrawn() && car->canControl;
    }
    // Full throttle for the time; the distance the car made.
    float Throttle(float seconds) {
        const Vec3 from = CarAt();
        InputSystem::instance().keyboard().setKey("w", true);
        runUntil([] { return false; }, seconds);
        InputSystem::instance().keyboard().setKey("w", false);
        return (CarAt() - from).magnitude();
    }

    VEKO_CarController* car = nullptr;
    VEKO_CustomizationTrigger* zone = nullptr;
    VEKO_CustomizationDemo* demo = nullptr;
    VEKO_Camera* chase = nullptr;
    Object* spot = nullptr;
};

TEST_F(ShowroomTest, DrivingInPosesTheCarWithoutControlAndDriveOffGivesItBack) {
    Village();
    EXPECT_TRUE(Driving());
    ASSERT_TRUE(DriveIntoTheZone());
    for (int i = 0; i < 30; ++i) runtime->tick(kFrame); // set down and settled
    // On the floor, facing away from the zone.
    EXPECT_LT(FromSpot(), 0.3f);
    EXPECT_GT((car->transform().rotation() * Vec3(0, 0, 1)).z, 0.95f);
    EXPECT_EQ(demo->vehicle.get(), car);
    EXPECT_FALSE(car->canControl);
    EXPECT_FALSE(chase->object().activeInHierarchy());
    EXPECT_TRUE(demo->showroomCamera->object().activeInHierarchy());
    EXPECT_TRUE(Shown("ShowroomPanel"));
    EXPECT_FALSE(HudDrawn());
    EXPECT_FALSE(zone->trigger->activeSelf());
    // The throttle moves nothing while posed, nor does the HUD's engine button.
    EXPECT_LT(Throttle(1.5f), 0.2f);
    EXPECT_LT(FromSpot(), 0.3f);
    Object* engineButton = VEKO_SceneManager::Instance()->activePlayerCanvas->object().find("Buttons/Engine");
    ASSERT_NE(engineButton, nullptr);
    Tap(engineButton);
    EXPECT_TRUE(car->Engine()->engineRunning);

    Tap("DriveOffButton");
    EXPECT_TRUE(Driving());
    EXPECT_EQ(demo->vehicle.get(), nullptr);
    EXPECT_GT(Throttle(2.0f), 3.0f);
    Tap(engineButton); // the HUD is back
    EXPECT_FALSE(car->Engine()->engineRunning);
}

TEST_F(ShowroomTest, ThePanelsCloseLeavesAWayBackToItAndToDriving) {
    Village();
    demo->EnableCustomization(car);
    runtime->tick(kFrame);
    Tap("CloseCustomization"); // the showroom's copy: the HUD's one is not drawn
    EXPECT_FALSE(Shown("ShowroomPanel"));
    EXPECT_FALSE(car->canControl);
    Tap("CustomiseButton");
    EXPECT_TRUE(Shown("ShowroomPanel"));
    Tap("DriveOffButton");
    EXPECT_TRUE(Driving());
}

TEST_F(ShowroomTest, ADragOnTheFreeScreenTurnsTheShowroomCamera) {
    Village();
    demo->EnableCustomization(car);
    runtime->tick(kFrame);
    VEKO_ShowroomCamera* camera = demo->showroomCamera.get();
    ui::EventSystem* events = ui::EventSystem::current();
    ASSERT_NE(events, nullptr);
    events->readInputDevices = false;
    const float before = camera->orbitX;
    for (int i = 0; i <= 20; ++i) { // 200 px to the right, right of the panel
        events->processPointer(ui::kMousePointerId, Vec2(800.0f + 10.0f * static_cast<float>(i), 300.0f), true);
        runtime->tick(kFrame);
    }
    events->processPointer(ui::kMousePointerId, Vec2(1000.0f, 300.0f), false);
    runtime->tick(kFrame);
    // 0.2 degrees a pixel; the automatic orbit adds 10 degrees a second.
    EXPECT_NEAR(camera->orbitX - before, 200.0f * 0.2f + 22.0f * kFrame * 10.0f, 6.0f);
    EXPECT_FALSE(camera->draggingNow);
}

TEST_F(ShowroomTest, TheMarkerComesBackThirtyMetresAwayAndTheUsedZoneDoesNotPoseAgain) {
    Village();
    ASSERT_TRUE(DriveIntoTheZone());
    Tap("DriveOffButton");
    ASSERT_TRUE(Driving());
    // Through the zone again while its marker is hidden: nothing.
    VEKO::Transport(car, Vec3(Marker().x, 0.6f, Marker().z), Quat::euler(Vec3(0, 0, 0)));
    for (int i = 0; i < 10; ++i) runtime->tick(kFrame);
    EXPECT_TRUE(Driving());
    EXPECT_FALSE(zone->trigger->activeSelf());

    const Vec3 marker = Marker();
    VEKO::Transport(car, marker + Vec3(29, 0, 0), Quat::identity());
    runtime->tick(kFrame);
    EXPECT_FALSE(zone->trigger->activeSelf()) << "29 m away";
    VEKO::Transport(car, marker + Vec3(30, 0, 0), Quat::identity());
    runtime->tick(kFrame);
    EXPECT_TRUE(zone->trigger->activeSelf()) << "30 m away";
    EXPECT_EQ(zone->vehicle.get(), nullptr);
    // Armed again: the next visit poses the car.
    ASSERT_TRUE(DriveIntoTheZone());
}

TEST_F(ShowroomTest, AUsedZoneWhoseCarIsGoneShowsItsMarkerAgain) {
    Village();
    ASSERT_TRUE(DriveIntoTheZone());
    Tap("DriveOffButton");
    ASSERT_FALSE(zone->trigger->activeSelf());
    runtime->destroyImmediate(&car->transform());
    car = nullptr;
    runtime->tick(kFrame);
    EXPECT_TRUE(zone->trigger->activeSelf());
    EXPECT_EQ(zone->vehicle.get(), nullptr);
}

TEST_F(ShowroomTest, WithoutAControllerTheZoneSaysSoAndChangesNothing) {
    Village();
    runtime->destroyImmediate(&demo->object());
    runtime->tick(kFrame);
    ASSERT_EQ(VEKO_CustomizationDemo::Instance(), nullptr);
    VEKO::Transport(car, Vec3(Marker().x, 0.6f, Marker().z), Quat::euler(Vec3(0, 0, 0)));
    for (int i = 0; i < 5; ++i) runtime->tick(kFrame);
    EXPECT_TRUE(log.contains(LogLevel::Error, "VEKO_CustomizationDemo couldn't be found in the scene."));
    EXPECT_TRUE(zone->trigger->activeSelf());
    EXPECT_EQ(zone->vehicle.get(), nullptr);
    EXPECT_TRUE(car->canControl);
    EXPECT_TRUE(chase->object().activeInHierarchy());
    EXPECT_TRUE(HudDrawn());
}

TEST_F(ShowroomTest, ACarWithoutACustomiserIsIgnored) {
    Village();
    VEKO_Customizer* customizer = car->Customizer();
    ASSERT_NE(customizer, nullptr);
    runtime->destroyImmediate(customizer);
    ASSERT_EQ(car->Customizer(), nullptr);
    VEKO::Transport(car, Vec3(Marker().x, 0.6f, Marker().z), Quat::euler(Vec3(0, 0, 0)));
    const Vec3 inside = CarAt();
    for (int i = 0; i < 5; ++i) runtime->tick(kFrame);
    EXPECT_FALSE(demo->IsPosing());
    EXPECT_TRUE(Driving());
    EXPECT_TRUE(zone->trigger->activeSelf());
    EXPECT_LT((CarAt() - inside).magnitude(), 1.0f);
    EXPECT_FALSE(log.contains(LogLevel::Error, "VEKO_CustomizationDemo couldn't be found in the scene."));
}

// The showroom as the player sees it, drawn offscreen: the car in the middle
// of the showroom camera's view, the panel on the left, DRIVE OFF at the
// bottom right and no HUD. With SHOWROOM_SCREENSHOT_DIR set the picture is
// written there.
TEST_F(ShowroomTest, ShowroomDrawnOffscreenShowsTheCarBesideThePanel) {
    constexpr int kWidth = 1280, kHeight = 720; // pixels
    std::unique_ptr<OffscreenContext> context = OffscreenContext::create(kWidth, kHeight);
    ASSERT_NE(context, nullptr);
    SceneRenderer renderer;
    ASSERT_TRUE(renderer.init());
    Village(Color(0.9f, 0.05f, 0.05f, 1)); // a red car
    demo->EnableCustomization(car);
    for (int i = 0; i < 30; ++i) runtime->tick(kFrame); // the camera eases in
    renderer.render(*context);
    Image image = context->readPixels();
    for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
    if (const char* dir = std::getenv("SHOWROOM_SCREENSHOT_DIR")) image.writePng(std::string(dir) + "/showroom.png");
    auto share = [&](int x0, int y0, int x1, int y1, auto test) {
        int hits = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) hits += test(image.pixel(x, y)) ? 1 : 0;
        return static_cast<float>(hits) / static_cast<float>((x1 - x0) * (y1 - y0));
    };
    auto red = [](const Color& c) { return c.r > 0.35f && c.r > 2.0f * c.g && c.r > 2.0f * c.b; };
    auto dark = [](const Color& c) { return c.r < 0.2f && c.g < 0.2f && c.b < 0.25f; };
    auto blue = [](const Color& c) { return c.b > 0.6f && c.r < 0.3f && c.g > 0.3f && c.g < 0.55f; };
    // The car's body around the middle of the view, right of the panel.
    EXPECT_GT(share(520, 260, 760, 460, red), 0.08f);
    EXPECT_LT(share(0, 0, 1280, 200, red), 0.01f);
    // The panel's dark back at the left; the DRIVE OFF button at the bottom right.
    EXPECT_GT(share(30, 240, 440, 288, dark), 0.8f);
    EXPECT_GT(share(1060, 655, 1220, 665, blue), 0.8f);
}

} // namespace
