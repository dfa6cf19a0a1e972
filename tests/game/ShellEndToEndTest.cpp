// The game as a player starts it, headless: the boot scene loads the main
// menu, and pointer presses on the menu's buttons pick a parking mission and
// load the village, where the selected car waits at the spawn point with the
// camera on it.

#include "MenuRoadTest.h"

#include "Camera/VEKO_Camera.h"
#include "Manager/VEKO_SceneManager.h"
#include "LoadingMenu.h"
#include "MissionsManagement.h"
#include "SceneManagement.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/render/Screen.h"
#include "platform/scene/Scenes.h"
#include "platform/ui/Button.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

using namespace platform;

namespace {

using ShellEndToEndTest = game_test::MenuRoadTest;

TEST_F(ShellEndToEndTest, BootMenuMissionsParkingLevelLoadsTheVillageWithTheSelectedCar) {
    KeyValueStore::current().setString("SelectedVehicleName", "RanchPickup");
    // The garage keeps the selection only on an owned car.
    KeyValueStore::current().setString("AllCarsData", R"({"inventory":[{"name":"RanchPickup","isPurchased":true}]})");
    KeyValueStore::current().setInt("AllCoins", 2500);

    ASSERT_TRUE(Scenes::loadImmediate("Boot"));
    ASSERT_TRUE(RunUntilScene("MainMenu"));
    runtime->tick(kFrame);
    EXPECT_EQ(Find("CoinsValue")->getComponent<ui::Text>()->text, "2500");
    EXPECT_TRUE(Shown("HomePanel"));
    EXPECT_FALSE(Shown("PlayPanel"));
    // The first visit stores the mission record.
    EXPECT_TRUE(KeyValueStore::current().hasKey("MISSIONS_DATA"));

    Tap("PlayButton");
    EXPECT_FALSE(Shown("HomePanel"));
    EXPECT_TRUE(Shown("PlayMiniPanel"));
    Tap("MissionsButton");
    EXPECT_TRUE(Shown("MissionsMiniPanel"));
    EXPECT_FALSE(Shown("PlayMiniPanel"));
    Tap("CheckpointButton");
    Tap("ParkingButton");
    Tap("Level1");
    auto* screen = runtime->findFirstOfType<MissionsManagement>(true);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetSelectedMode(), 0);
    EXPECT_EQ(screen->GetSelectedLevel(), 1);
    EXPECT_TRUE(screen->playButton->interactable());

    Tap("MissionPlayButton");
    // The loading screen is up with a tip while the village loads.
    runtime->tick(kFrame);
    EXPECT_TRUE(Shown("LoadingScreen"));
    EXPECT_FALSE(Find("Tip")->getComponent<ui::Text>()->text.empty());
    ASSERT_TRUE(RunUntilScene("Village"));
    EXPECT_EQ(Scenes::active().buildIndex(), 2);

    const auto stored = MissionsManagement::Parse(KeyValueStore::current().getString("MISSIONS_DATA"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->isMission);
    EXPECT_EQ(stored->selectedMode, MissionsManagement::MissionMode::Parking);
    EXPECT_EQ(stored->selectedLevel, 1);
    EXPECT_EQ(KeyValueStore::current().getInt("IsMultiplayer", -1), 0);

    runtime->tick(kFrame);
    VEKO_SceneManager* manager = VEKO_SceneManager::Instance();
    VEKO_CarController* car = manager->activePlayerVehicle.get();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->object().name().rfind("RanchPickup", 0), 0u) << car->object().name();
    const Object* spawn = runtime->findWithTag("SpawnPoint");
    ASSERT_NE(spawn, nullptr);
    EXPECT_LT((car->transform().position() - spawn->position()).magnitude(), 0.5f);
    ASSERT_NE(manager->activePlayerCamera.get(), nullptr);
    EXPECT_EQ(manager->activePlayerCamera->TargetCar(), car);
    EXPECT_TRUE(car->canControl);
}

} // namespace
