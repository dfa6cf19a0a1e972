// The telemetry panel's read-outs of the player car and the horn button,
// which sounds the player's car only.

#include "HUDTestSupport.h"

#include "Demo/VEKO_Telemetry.h"
#include "HornCarScript.h"
#include "Inputs/VEKO_InputManager.h"
#include "Vehicle/VEKO_Stability.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/input/Input.h"

#include <string>
#include <vector>

namespace {

using platform::ui::Text;

// The wheel list of a car, as its modules see it.
struct WheelList : VEKO_CarController {
    // A pointer to a protected member may be formed only through the derived class, but it then
    // works on any object of the base that declares the member. No WheelList is ever created. The
    // reference is to the car's live list, so changing it changes the car.
    static std::vector<platform::Ref<VEKO_WheelCollider>>& of(VEKO_MainComponent& car) {
        return car.*(&WheelList::_allWheelColliders);
    }
};

// Builds panels by hand and calls Refresh directly, so each check sees the outcome of one known
// update. The car is the one HUDTest provides.
class TelemetryTest : public game_test::HUDTest {
protected:
    VEKO_Telemetry* makePanel(size_t rows) {
        platform::Object* root = element(nullptr, "Telemetry");
        VEKO_Telemetry* t = root->addComponent<VEKO_Telemetry>();
        for (auto* label : {&t->ABS, &t->ESP, &t->TCS, &t->gear, &t->throttle_P, &t->steer_V})
            *label = widget<Text>(root, "Label");
        t->wheelInfos.resize(rows);
        for (VEKO_Telemetry::WheelInfo& row : t->wheelInfos) {
            row.wheelName = widget<Text>(root, "Wheel");
            // A marker: a row that still shows it was not written by Refresh.
            row.wheelName->text = "untouched";
        }
        return t;
    }
    static std::string text(const platform::Ref<Text>& label) { return label.get() ? label->text : "<none>"; }
};

TEST_F(TelemetryTest, CarRowsReadTheMirroredState) {
    VEKO_Telemetry* t = makePanel(4);
    struct Case {
        int direction;
        bool neutral;
        int gearIndex;
        const char* gear;
    };
    // Reverse is decided before neutral, so direction -1 shows R even with the neutral flag set.
    // Forward gears are stored from 0 and shown from 1: index 2 reads "3".
    const Case cases[] = {{-1, false, 0, "Gear: R"}, {-1, true, 0, "Gear: R"}, {1, true, 2, "Gear: N"}, {1, false, 2, "Gear: 3"}};
    for (const Case& c : cases) {
        car->direction = c.direction;
        car->NGearNow = c.neutral;
        car->currentGear = c.gearIndex;
        t->Refresh();
        EXPECT_EQ(text(t->gear), c.gear);
    }
    car->throttleInput_P = 0.5f;
    // A third decimal is given to show the cut to two: -0.254 reads -0.25.
    car->steerInput_V = -0.254f;
    t->Refresh();
    EXPECT_EQ(text(t->throttle_P), "Player Throttle: 0.50");
    EXPECT_EQ(text(t->steer_V), "Vehicle Steer: -0.25");

    ASSERT_NE(car->Stability(), nullptr) << "the authored car carries a stability module";
    // Only ABS is set, so ESP staying "Not Engaged" shows that the labels read separate flags.
    car->Stability()->ABSEngaged = true;
    t->Refresh();
    EXPECT_EQ(text(t->ABS), "ABS: Engaged");
    EXPECT_EQ(text(t->ESP), "ESP: Not Engaged");
    // Removed at once, so the next Refresh already finds no module. That has its own wording,
    // distinct from a module that is present but idle.
    runtime->destroyImmediate(car->Stability());
    t->Refresh();
    EXPECT_EQ(text(t->ABS), "ABS: Not Equipped");
    EXPECT_EQ(text(t->ESP), "ESP: Not Equipped");
    EXPECT_EQ(text(t->TCS), "TCS: Not Equipped");
}

// Rows are filled for the wheels that exist, never past the rows that exist.
TEST_F(TelemetryTest, WheelRowsFollowTheCarsWheelsWithinTheRows) {
    auto& wheels = WheelList::of(*car);
    ASSERT_EQ(wheels.size(), 4u);
    // A copy, since wheels refers to the car's own list, which the loop empties and refills.
    const std::vector<platform::Ref<VEKO_WheelCollider>> four = wheels;
    struct Case {
        size_t wheels, rows, filled;
    };
    // The filled count is the smaller of the two: too few wheels, too many wheels, too few rows.
    const Case cases[] = {{2, 4, 2}, {6, 4, 4}, {4, 3, 3}};
    for (const Case& c : cases) {
        wheels.clear();
        // The four real wheels are repeated as needed; six become 0, 1, 2, 3, 0, 1.
        for (size_t i = 0; i < c.wheels; ++i) wheels.push_back(four[i % 4]);
        // A new panel for each case, so names written by an earlier one cannot remain in the rows.
        VEKO_Telemetry* t = makePanel(c.rows);
        t->Refresh();
        for (size_t i = 0; i < c.rows; ++i) {
            const std::string shown = text(t->wheelInfos[i].wheelName);
            if (i < c.filled)
                EXPECT_EQ(shown.rfind("Name: ", 0), 0u) << c.wheels << " wheels, row " << i << ": " << shown;
            else
                EXPECT_EQ(shown, "untouched") << c.wheels << " wheels, row " << i;
        }
    }
    // The car gets its own four wheels back before it is torn down.
    wheels = four;
}

TEST_F(TelemetryTest, NothingWithoutAPlayerCar) {
    VEKO_Telemetry* t = makePanel(4);
    t->gear->text = "before";
    // Without a player car Refresh leaves the old texts standing rather than blanking them.
    VEKO_SceneManager::Instance()->activePlayerVehicle = nullptr;
    t->Refresh();
    EXPECT_EQ(text(t->gear), "before");
    EXPECT_EQ(text(t->wheelInfos[0].wheelName), "untouched");
}

// The button and the key both hold the horn; it sounds for the player's car
// and for no other car in the scene.
TEST_F(TelemetryTest, HornSoundsOnlyThePlayersCarWhileHeld) {
    VEKO_InputManager::Instance();
    VEKO_CarController* other = spawnCar(platform::Vec3(10, 0.5f, 0), "CityHatch");
    // Set after the second car is spawned, so the player's car is the first one whatever spawning
    // did.
    VEKO_SceneManager::Instance()->activePlayerVehicle = car;
    platform::Object* button = element(nullptr, "Horn");
    HornCarScript* horn = button->addComponent<HornCarScript>();
    ASSERT_EQ(HornCarScript::FindFirst(), horn);

    EXPECT_FALSE(horn->SoundsHorn(car));
    horn->PressHornCar();
    EXPECT_TRUE(horn->SoundsHorn(car));
    EXPECT_FALSE(horn->SoundsHorn(other));
    // Asking for no car is allowed and gives false even while the horn is held.
    EXPECT_FALSE(horn->SoundsHorn(nullptr));
    horn->ReleaseHornCar();
    // The press counted at once; the release is given a frame before it is checked.
    frames(1);
    EXPECT_FALSE(horn->SoundsHorn(car));

    platform::Keyboard& keys = platform::InputSystem::instance().keyboard();
    keys.setKey("g", true);
    frames(2);
    EXPECT_TRUE(horn->hornCar) << "the horn key holds the horn";
    // The key is still down here. Button and key must be remembered separately, because with one
    // shared flag this release would silence the held key.
    horn->PressHornCar();
    horn->ReleaseHornCar();
    EXPECT_TRUE(horn->hornCar) << "letting go of the button keeps the held key's horn";
    keys.setKey("g", false);
    // With the button already released, letting go of the key ends the last hold.
    frames(2);
    EXPECT_FALSE(horn->hornCar);
}

} // namespace
