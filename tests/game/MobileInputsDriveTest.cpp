// End to end: fingers on the authored HUD's pedals and wheel, pushed as
// the operating system's touch events through the window's event pump,
// drive the demo car forward and round a bend. Nothing here writes the
// driver record; it comes from the on-screen controls alone.

#include "GameTest.h"

#include "Data Assets/MobileController.h"
#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Data Assets/VEKO_Settings.h"
#include "Manager/VEKO.h"
#include "Manager/VEKO_SceneManager.h"
#include "UI/VEKO_MobileInputs.h"
#include "UI/VEKO_UI_SteeringWheelController.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/render/Screen.h"
#include "platform/window/EventPump.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace platform;

namespace {

constexpr int kWidth = 1280, kHeight = 720; // pixels, the HUD's reference screen

class MobileInputsDriveTest : public game_test::GameTest {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        GameTest::SetUp();
        Screen::setSize(kWidth, kHeight);
        pump = std::make_unique<EventPump>();
        ASSERT_TRUE(pump->ok());
        pump->setSurfaceSize(kWidth, kHeight);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

        VEKO_Settings* settings = VEKO_RuntimeSettings::VEKOSettingsInstance();
        settings->mobileControllerEnabled = true;
        settings->mobileController = MobileController::SteeringWheel;
        ground();
        VEKO_SceneManager::Instance();
        VEKO_InputManager::Instance();
        instantiate(*Resources::loadTemplate("VEKO_HUD"));
        car = VEKO::SpawnVKO(Resources::loadTemplate("CityHatch"), Vec3(0, 0.5f, 0), Quat::identity(), true, true,
                             true);
        ASSERT_NE(car, nullptr);
        drive(0.5f);
    }
    void TearDown() override {
        pump.reset();
        Screen::reset();
        GameTest::TearDown();
    }

    // A finger event at screen pixels from the bottom left.
    static void finger(Uint32 type, SDL_FingerID id, Vec2 at) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = at.x / kWidth;
        e.tfinger.y = 1.0f - at.y / kHeight;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void drive(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 50.0f); ++i) {
            pump->pump(*runtime);
            frames(1);
        }
    }
    // Degrees, clockwise from +z seen from above, -180..180.
    float heading() const {
        const Vec3 f = car->object().forward();
        return std::atan2(f.x, f.z) * 57.29578f;
    }

    std::unique_ptr<EventPump> pump;
    VEKO_CarController* car = nullptr;
};

TEST_F(MobileInputsDriveTest, PedalsAndWheelDriveTheCarRoundABend) {
    // Screen points of the authored controls (the canvas is 1:1 at this size).
    const Vec2 throttle{kWidth - 90.0f, 120.0f};
    const Vec2 wheelCentre{160.0f, 150.0f};
    const float startZ = car->object().position().z;

    finger(SDL_FINGERDOWN, 1, throttle);
    drive(4.0f);
    EXPECT_GT(car->speed, 20.0f);
    EXPECT_GT(car->object().position().z - startZ, 10.0f);
    EXPECT_NEAR(heading(), 0.0f, 5.0f);

    // Second finger turns the wheel a quarter turn clockwise, in small steps.
    VEKO_MobileInputs* mobile = VEKO_MobileInputs::Instance();
    ASSERT_NE(mobile, nullptr);
    finger(SDL_FINGERDOWN, 2, wheelCentre + Vec2(0, 100));
    drive(0.04f);
    for (int step = 1; step <= 9; ++step) {
        const float a = step * 10.0f * 3.14159265f / 180.0f;
        finger(SDL_FINGERMOTION, 2, wheelCentre + Vec2(std::sin(a), std::cos(a)) * 100.0f);
        drive(0.04f);
    }
    EXPECT_GT(mobile->steerInput, 0.25f);
    const float before = heading();
    drive(3.0f);
    EXPECT_GT(heading() - before, 20.0f); // round a bend to the right

    // Both fingers lifted: the wheel returns and the throttle falls.
    finger(SDL_FINGERUP, 2, wheelCentre + Vec2(100, 0));
    finger(SDL_FINGERUP, 1, throttle);
    drive(0.5f);
    EXPECT_EQ(mobile->steerInput, 0.0f);
    EXPECT_EQ(mobile->throttleInput, 0.0f);
}

} // namespace
