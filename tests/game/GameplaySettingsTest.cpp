// The driving scenes' gameplay settings: the stored controller type,
// transmission and driving mode reach the vehicle framework and the player
// car at the start of the village, and the HUD's SETTINGS panel changes
// them by pointer.

#include "MenuRoadTest.h"

#include "GameplaySettings.h"

#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Data Assets/VEKO_Settings.h"
#include "Manager/VEKO.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Gearbox.h"

#include "platform/store/KeyValueStore.h"

using namespace platform;
using Transmission = VEKO_Gearbox::TransmissionType;

namespace {

// Adds a village loader to the menu-and-road fixture, and two lookups that go back to the
// framework on every call, since a scene load can replace the car.
class GameplaySettingsTest : public game_test::MenuRoadTest {
protected:
    // The village with its first frame run; the gear objects stand in for the HUD's levers.
    GameplaySettings* Village() {
        // Returns null rather than asserting, because the ASSERT macros need a void function; each
        // test asserts on the result instead.
        if (!Scenes::loadImmediate("Village")) return nullptr;
        auto* panel = runtime->findFirstOfType<GameplaySettings>(true);
        if (!panel) return nullptr;
        manual = runtime->createObject("ManualLever");
        semiAuto = runtime->createObject("DNRPSelector");
        // Both levers must be in place before the tick below, as that first frame is where the
        // panel applies the stored transmission and switches them.
        panel->manualGearObject = manual;
        panel->semiAutoGearObject = semiAuto;
        runtime->tick(kFrame);
        return panel;
    }
    static VEKO_Settings* Settings() { return VEKO_RuntimeSettings::VEKOSettingsInstance(); }
    static VEKO_Gearbox* Gearbox() {
        // Gives null while the scene has no player vehicle, so the first test checks the result
        // before reading through it.
        VEKO_CarController* car = VEKO_SceneManager::Instance()->activePlayerVehicle.get();
        return car ? car->Gearbox() : nullptr;
    }
    Object* manual = nullptr;
    Object* semiAuto = nullptr;
};

TEST_F(GameplaySettingsTest, StoredChoicesReachTheFrameworkAndTheCarAtStart) {
    const struct {
        int controller, transmission, mode; // -1: not stored
        MobileController expectedController;
        Transmission expectedTransmission;
        bool manualOn, semiAutoOn;
    } cases[] = {
        {-1, -1, -1, MobileController::SteeringWheel, Transmission::Automatic, false, false},
        {0, 0, 1, MobileController::TouchScreen, Transmission::Manual, true, false},
        {2, 1, 2, MobileController::Gyro, Transmission::Automatic_DNRP, false, true},
        // 3 comes from the menu only: the settings keep the controller they have.
        {3, 2, 0, MobileController::Joystick, Transmission::Automatic, false, false},
    };
    for (const auto& c : cases) {
        KeyValueStore& store = KeyValueStore::current();
        // Each row starts from an empty store, so -1 really means a missing key and not a value
        // left by the row before.
        store.deleteAll();
        if (c.controller >= 0) store.setInt("ControllerType", c.controller);
        if (c.transmission >= 0) store.setInt("TransmissionGear", c.transmission);
        if (c.mode >= 0) store.setInt("DrivingMode", c.mode);
        VEKO_Settings* settings = Settings();
        ASSERT_NE(settings, nullptr);
        // A starting value that the first three rows must change and the fourth must keep.
        settings->mobileController = MobileController::Joystick;
        // Gives 1, 0, -1 and 1 for the four rows, while the expected modes are 0, 1, 2 and 0, so a
        // start that applied no mode would fail in each row.
        settings->behaviorSelectedIndex = 1 - std::max(c.mode, 0); // anything else
        GameplaySettings* panel = Village();
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(Gearbox(), nullptr);
        const std::string at = std::to_string(c.controller) + "/" + std::to_string(c.transmission);
        EXPECT_EQ(Settings()->mobileController, c.expectedController) << at;
        EXPECT_EQ(Gearbox()->transmissionType, c.expectedTransmission) << at;
        EXPECT_EQ(manual->activeSelf(), c.manualOn) << at;
        EXPECT_EQ(semiAuto->activeSelf(), c.semiAutoOn) << at;
        EXPECT_EQ(Settings()->behaviorSelectedIndex, std::max(c.mode, 0)) << at;
        // What the start applied is written back.
        EXPECT_EQ(store.getInt("TransmissionGear", -1), c.transmission < 0 ? 2 : c.transmission);
    }
}

TEST_F(GameplaySettingsTest, SportAppliesAtOnceAndAgainAtEveryHighlightRefresh) {
    GameplaySettings* panel = Village();
    ASSERT_NE(panel, nullptr);
    panel->DrivingModeSport();
    EXPECT_EQ(Settings()->behaviorSelectedIndex, 2);
    EXPECT_EQ(KeyValueStore::current().getInt("DrivingMode", -1), 2);
    // Moves the framework to mode 0 without going through the panel, whose last choice was 2. The
    // refresh below must therefore set the framework back to 2, not just redraw the highlight.
    VEKO::SetBehavior(0);
    panel->UpdateDrivingModeImage();
    EXPECT_EQ(Settings()->behaviorSelectedIndex, 2);
    EXPECT_TRUE(panel->drivingModeImage[2]->activeSelf());
    EXPECT_FALSE(panel->drivingModeImage[0]->activeSelf());
}

TEST_F(GameplaySettingsTest, HudSettingsButtonOpensThePanelWhoseButtonsApplyAtOnce) {
    ASSERT_NE(Village(), nullptr);
    EXPECT_FALSE(Shown("GameplaySettingsPanel"));
    Tap("GameplaySettingsButton");
    ASSERT_TRUE(Shown("GameplaySettingsPanel"));
    // Manual is stored as 0, the same number that the first test puts in the store to get a manual
    // gearbox at the start.
    Tap(runtime->findByName("GameplaySettingsPanel")->find("Transmission/Manual"));
    EXPECT_EQ(Gearbox()->transmissionType, Transmission::Manual);
    EXPECT_EQ(KeyValueStore::current().getInt("TransmissionGear", -1), 0);
    // The button called Buttons stands for the TouchScreen controller, stored as 0 in the first
    // test's table; its Selected marker has to follow the tap.
    Tap(runtime->findByName("GameplaySettingsPanel")->find("Controller/Buttons"));
    EXPECT_EQ(Settings()->mobileController, MobileController::TouchScreen);
    EXPECT_TRUE(runtime->findByName("GameplaySettingsPanel")->find("Controller/Buttons/Selected")->activeSelf());
    Tap(runtime->findByName("GameplaySettingsPanel")->find("CloseButton"));
    EXPECT_FALSE(Shown("GameplaySettingsPanel"));
}

} // namespace
