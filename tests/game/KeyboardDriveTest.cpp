// A player at the keyboard: key presses go into the keyboard device and
// nothing else, and the demo car on the demo ground starts, drives off,
// takes a higher gear and brakes to a stop, through the input manager and
// the car's input module on the real physics.

#include "GameTest.h"

#include "Data Assets/VEKO_DemoVehicles.h"
#include "Data Assets/VEKO_InputActions.h"
#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Event/VEKO_Events.h"
#include "Inputs/VEKO_InputManager.h"
#include "Manager/VEKO.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Gearbox.h"
#include "Vehicle/VEKO_Input.h"

#include "platform/core/Object.h"
#include "platform/data/Resources.h"
#include "platform/input/Input.h"
#include "platform/scene/Scenes.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/TaskPool.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

using platform::Object;

constexpr float kFrame = 0.02f; // s, one physics step per frame

class KeyboardDriveTest : public game_test::GameTest {
protected:

    static void key(const char* name, bool down) { platform::InputSystem::instance().keyboard().setKey(name, down); }
    void tap(const char* name) {
        key(name, true);
        frames(1, kFrame);
        key(name, false);
        frames(1, kFrame);
    }
};

TEST_F(KeyboardDriveTest, KeysStartTheDemoCarDriveItOffShiftUpAndBrakeToAStop) {
    ASSERT_TRUE(platform::Scenes::loadImmediate("Demo"));
    const Object* spawn = runtime->findWithTag("SpawnPoint");
    ASSERT_NE(spawn, nullptr);
    const VEKO_DemoVehicles* demo = VEKO_DemoVehicles::Instance();
    ASSERT_TRUE(demo && !demo->vehicles.empty() && demo->vehicles.front().get());
    VEKO_CarController* car = VEKO::SpawnVKO(demo->vehicles.front().get(), spawn->position(), spawn->rotation(),
                                             true, true, false);
    ASSERT_NE(car, nullptr);
    VEKO_Gearbox* gearbox = car->Gearbox();
    ASSERT_NE(gearbox, nullptr);
    // A manual box: the only up-shift is the one the player asks for.
    gearbox->transmissionType = VEKO_Gearbox::TransmissionType::Manual;
    frames(25, kFrame); // settle on the suspension
    ASSERT_FALSE(car->engineRunning);
    const float startZ = car->object().position().z; // m; the car faces +z

    // Start the engine.
    tap("i");
    ASSERT_TRUE(runUntil([&] { return car->engineRunning; }, 5.0f));

    // Full throttle in first gear.
    key("w", true);
    ASSERT_TRUE(runUntil([&] { return car->speed >= 20.0f; }, 15.0f)) << "speed " << car->speed;
    EXPECT_EQ(gearbox->currentGear, 0);

    // Shift up and keep pulling in second.
    tap("e");
    ASSERT_TRUE(runUntil([&] { return !gearbox->shiftingNow; }, 3.0f));
    EXPECT_EQ(gearbox->currentGear, 1);
    const float shiftedAt = car->speed; // km/h
    frames(100, kFrame);
    EXPECT_GT(car->speed, shiftedAt + 3.0f);
    EXPECT_EQ(gearbox->currentGear, 1);

    // Off the throttle, on the brake, until it stands.
    key("w", false);
    key("s", true);
    ASSERT_TRUE(runUntil([&] { return std::abs(car->speed) < 0.5f; }, 15.0f)) << "speed " << car->speed;
    key("s", false);
    key("space", true); // handbrake to hold it
    frames(50, kFrame);
    EXPECT_LT(std::abs(car->speed), 1.0f);
    EXPECT_GT(car->object().position().z - startZ, 20.0f); // it went forward, not back

    // Everything went through the player's record, which no one but the
    // input manager wrote.
    VEKO_InputManager* manager = VEKO_InputManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->overrideInputs);
    VEKO_Input* input = car->object().getComponentInChildren<VEKO_Input>(true);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->inputs, manager->GetInputs());
    EXPECT_EQ(manager->GetInputs()->handbrakeInput, 1.0f);
    EXPECT_EQ(manager->GetInputs()->throttleInput, 0.0f);
}

} // namespace
