// What a first-time player runs into outside the pause menu: a locked arcade
// tile opens nothing, and a stored mission level past the village's list
// still plays a level with its clock and its end panel.

#include "MenuRoadTest.h"

#include "Levels/Parking/ParkingManager.h"
#include "MissionsManagement.h"
#include "SingleplayerManager.h"

#include "platform/store/KeyValueStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"

using namespace platform;
using MM = MissionsManagement;

namespace {

class NewPlayerTest : public game_test::MenuRoadTest {
protected:
    void TearDown() override {
        Time::setTimeScale(1.0f);
        MenuRoadTest::TearDown();
    }
    void ToArcadeGrid() {
        ASSERT_TRUE(Scenes::loadImmediate("MainMenu"));
        runtime->tick(kFrame);
        runtime->tick(kFrame);
        Tap("PlayButton");
        Tap("ArcadeButton");
        ASSERT_TRUE(Shown("ArcadeMiniPanel"));
    }
};

TEST_F(NewPlayerTest, LockedArcadeTilesOpenNothingAndTheCurrentOneOpens) {
    ToArcadeGrid();
    for (int n : {2, 5}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(Shown("ArcadeLevel" + std::to_string(n) + "Locked"));
        Tap("ArcadeLevel" + std::to_string(n));
        for (int i = 0; i < 30; ++i) runtime->tick(kFrame);
        EXPECT_EQ(Scenes::activeName(), "MainMenu");
        EXPECT_FALSE(KeyValueStore::current().hasKey("LevelsArcade"));
    }
    EXPECT_FALSE(Shown("ArcadeLevel1Locked"));
    Tap("ArcadeLevel1");
    ASSERT_TRUE(RunUntilScene("Arcade"));
    EXPECT_EQ(KeyValueStore::current().getInt("LevelsArcade", 0), 1);
}

TEST_F(NewPlayerTest, StoredLevelPastTheVillagesListPlaysItsLastLevel) {
    MM::MissionsData data;
    data.isMission = true;
    data.selectedMode = MM::MissionMode::Parking;
    data.selectedLevel = 5;
    data.maps.push_back(MM::MapData{{MM::ModeData{std::vector<MM::LevelData>(5)}, MM::ModeData{}, MM::ModeData{}}});
    KeyValueStore::current().setString(MM::SAVE_KEY, MM::ToJson(data));
    ASSERT_TRUE(Scenes::loadImmediate("Village"));
    for (int i = 0; i < 30; ++i) runtime->tick(kFrame);
    auto* controller = runtime->findFirstOfType<SingleplayerManager>();
    auto* parking = runtime->findFirstOfType<ParkingManager>();
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(parking, nullptr);
    const Object* spot = runtime->findWithTag("ParkingFinish");
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->parent()->name(), "Parking_3");
    EXPECT_TRUE(parking->IsTimeRunning());
    EXPECT_NE(runtime->findByName("Clock", false)->getComponent<ui::Text>()->text, "00:00");
    // The level ends as any other: out of time, the failed panel with its number.
    for (int i = 0; i < 60 * 60 && !controller->levelFailedPanel->activeSelf(); ++i) runtime->tick(kFrame);
    EXPECT_TRUE(controller->levelFailedPanel->activeSelf());
    EXPECT_EQ(controller->failedNrLevel->text, "3");
}

} // namespace
