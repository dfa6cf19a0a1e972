// The main road, headless and by injected input only: boot, menu, missions,
// the first parking level in the village, a scripted driver at the keyboard
// parks the car in the spot, the finish panel pays and stores, and the home
// button brings back the menu with the new balance and the next level.

#include "MenuRoadTest.h"

#include "Levels/Parking/ParkingManager.h"
#include "Manager/VEKO_SceneManager.h"
#include "MissionsManagement.h"
#include "Google/LevelsADS.h"
#include "SingleplayerManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/ads/LocalAdProvider.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <functional>

using namespace platform;
using MM = MissionsManagement;

namespace {

class SingleplayerEndToEndTest : public game_test::MenuRoadTest {
protected:
    void TearDown() override {
        Time::setTimeScale(1.0f);
        MenuRoadTest::TearDown();
    }
    bool RunUntil(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit && !done(); ++i) runtime->tick(kFrame);
        return done();
    }
    static void Key(const char* name, bool down) { InputSystem::instance().keyboard().setKey(name, down); }

    // A player at the keyboard: throttle while slow, off and braking once the
    // car's centre is level with the spot's, then the handbrake; until an end
    // panel shows or the time is up. True when the finish panel shows.
    bool ParkInTheSpot(SingleplayerManager& controller, float seconds = 30.0f) {
        VEKO_CarController* car = VEKO_SceneManager::Instance()->activePlayerVehicle.get();
        const Object* spot = runtime->findWithTag("ParkingFinish");
        if (!car || !spot) return false;
        const Rigidbody* body = car->object().getComponent<Rigidbody>();
        bool braking = false;
        RunUntil(
            [&] {
                // Steer at the spot's centre, as a player turning in from the aisle would.
                const Vec3 heading = car->transform().forward();
                const Vec3 to = spot->position() - car->transform().position();
                const float ahead = Vec3::dot(to, heading);
                const float right = heading.z * to.x - heading.x * to.z; // > 0: the spot is to the right
                const float speed = body->velocity().magnitude();
                if (!braking && ahead < 0.9f) braking = true;
                Key("w", !braking && speed < 3.0f);
                Key("s", braking);
                Key("space", braking && speed < 0.3f);
                Key("d", !braking && right > 0.05f * std::max(ahead, 1.0f));
                Key("a", !braking && right < -0.05f * std::max(ahead, 1.0f));
                return controller.levelFinishPanel->activeInHierarchy() ||
                       controller.levelFailedPanel->activeInHierarchy();
            },
            static_cast<int>(seconds / kFrame));
        for (const char* key : {"w", "s", "space", "a", "d"}) Key(key, false);
        return controller.levelFinishPanel->activeInHierarchy();
    }
    // The village on the given parking level, as the menu leaves the record.
    SingleplayerManager* Village(int level) {
        MM::MissionsData data;
        data.isMission = true;
        data.selectedLevel = level;
        data.maps.push_back(MM::MapData{{MM::ModeData{std::vector<MM::LevelData>(3)}, MM::ModeData{}, MM::ModeData{}}});
        KeyValueStore::current().setString(MM::SAVE_KEY, MM::ToJson(data));
        if (!Scenes::loadImmediate("Village")) return nullptr;
        runtime->tick(kFrame);
        return runtime->findFirstOfType<SingleplayerManager>();
    }
};

TEST_F(SingleplayerEndToEndTest, MenuToFirstParkingLevelParkedByKeyboardPaysAndReturnsHome) {
    KeyValueStore::current().setInt("AllCoins", 2500);
    ASSERT_TRUE(Scenes::loadImmediate("Boot"));
    ASSERT_TRUE(RunUntilScene("MainMenu", 900));
    runtime->tick(kFrame);
    Tap("PlayButton");
    Tap("MissionsButton");
    Tap("ParkingButton");
    Tap("Level1");
    Tap("MissionPlayButton");
    ASSERT_TRUE(RunUntilScene("Village"));
    runtime->tick(kFrame);

    auto* controller = runtime->findFirstOfType<SingleplayerManager>();
    auto* manager = runtime->findFirstOfType<ParkingManager>();
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->IsTimeRunning());
    const Object* spot = runtime->findWithTag("ParkingFinish");
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->parent()->name(), "Parking_1");

    ASSERT_TRUE(ParkInTheSpot(*controller)) << "elapsed " << manager->ElapsedTime();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(controller->star03->activeSelf());
    EXPECT_EQ(controller->total->text, "700");
    EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), 3200);
    const auto stored = MM::Parse(KeyValueStore::current().getString(MM::SAVE_KEY));
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->maps[0].modes[0].levels[0].completed);
    EXPECT_EQ(stored->maps[0].modes[0].levels[0].stars, 3);

    Tap(controller->levelFinishPanel->find("Buttons/HomeButton"));
    runtime->tick(kFrame);
    // The menu loads behind the village's loading screen with a tip.
    EXPECT_TRUE(controller->loadingScreen->activeInHierarchy());
    EXPECT_FALSE(controller->messageText->text.empty());
    ASSERT_TRUE(RunUntilScene("MainMenu"));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    runtime->tick(kFrame);
    RunUntil([&] { return Find("CoinsValue")->getComponent<ui::Text>()->text == "3200"; }, 300);
    EXPECT_EQ(Find("CoinsValue")->getComponent<ui::Text>()->text, "3200");
    auto* screen = runtime->findFirstOfType<MissionsManagement>(true);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetSelectedLevel(), 2);
}

TEST_F(SingleplayerEndToEndTest, EveryParkingLevelIsParkedFromItsStartWithThreeStars) {
    const int income[] = {500, 650, 800};
    for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        KeyValueStore::current().setInt("AllCoins", 0);
        SingleplayerManager* controller = Village(level);
        ASSERT_NE(controller, nullptr);
        const Object* spot = runtime->findWithTag("ParkingFinish");
        ASSERT_NE(spot, nullptr);
        EXPECT_EQ(spot->parent()->name(), "Parking_" + std::to_string(level));
        // The second level starts in the aisle beside its spot: the car has to turn in.
        const Transform& start = VEKO_SceneManager::Instance()->activePlayerVehicle->transform();
        const Vec3 to = (spot->position() - start.position()).normalized();
        EXPECT_EQ(Vec3::dot(to, start.forward()) < 0.9f, level == 2) << "cos " << Vec3::dot(to, start.forward());
        ASSERT_TRUE(ParkInTheSpot(*controller));
        EXPECT_TRUE(controller->star03->activeSelf());
        EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), income[level - 1] + 200);
        EXPECT_EQ(controller->nextButton->activeSelf(), level < 3);
        Time::setTimeScale(1.0f);
    }
}

TEST_F(SingleplayerEndToEndTest, NextAndRestartReloadTheVillageOnTheirLevel) {
    SingleplayerManager* controller = Village(1);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(ParkInTheSpot(*controller));
    Ref<SingleplayerManager> before = controller;
    Tap(controller->levelFinishPanel->find("Buttons/NextButton"));
    ASSERT_TRUE(RunUntil([&] { return !before.get(); }, 300)); // the scene was reloaded
    runtime->tick(kFrame);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    ASSERT_NE(runtime->findWithTag("ParkingFinish"), nullptr);
    EXPECT_EQ(runtime->findWithTag("ParkingFinish")->parent()->name(), "Parking_2");

    // A touch fails level 2; restart brings it back running from the start.
    controller = runtime->findFirstOfType<SingleplayerManager>();
    ASSERT_NE(controller, nullptr);
    auto* manager = runtime->findFirstOfType<ParkingManager>();
    ASSERT_TRUE(manager && manager->TryEnd());
    manager->StopTime();
    ASSERT_TRUE(controller->ShowLevelFailed());
    Time::setTimeScale(0.0f);
    before = controller;
    Tap(controller->levelFailedPanel->find("Buttons/RestartButton"));
    ASSERT_TRUE(RunUntil([&] { return !before.get(); }, 300));
    runtime->tick(kFrame);
    manager = runtime->findFirstOfType<ParkingManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->IsTimeRunning());
    EXPECT_EQ(runtime->findWithTag("ParkingFinish")->parent()->name(), "Parking_2");
}

// The finish panel's advertisement (the build's placeholder) pays the level's reward once more.
TEST_F(SingleplayerEndToEndTest, DoubleRewardButtonPaysTheLevelRewardOnceMore) {
    KeyValueStore::current().setInt("AllCoins", 0);
    SingleplayerManager* controller = Village(1);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(ParkInTheSpot(*controller));
    ASSERT_EQ(KeyValueStore::current().getInt("AllCoins"), 700);
    Object* doubleButton = controller->levelFinishPanel->find("DoubleButton");
    ASSERT_NE(doubleButton, nullptr);
    // Paused at time scale 0, the button still learns that the advertisement is ready.
    ASSERT_TRUE(RunUntil([&] { return doubleButton->getComponent<ui::Button>()->interactable(); }, 120));

    Tap(doubleButton);
    EXPECT_NE(runtime->findByName(ads::LocalAdProvider::kOverlayName, false), nullptr);
    RunUntil([&] { return !doubleButton->activeSelf(); }, static_cast<int>(5.0f / kFrame));
    EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), 1400);
    EXPECT_EQ(controller->total->text, "1400");
    EXPECT_FALSE(doubleButton->activeSelf());
    EXPECT_EQ(Time::timeScale(), 0.0f);

    // The close loaded another advertisement; the reward is not paid again.
    auto* ads = runtime->findFirstOfType<LevelsADS>();
    ASSERT_NE(ads, nullptr);
    RunUntil([&] { return ads->AdReady(); }, 120);
    ads->GetDouble();
    frames(static_cast<int>(5.0f / kFrame), kFrame);
    EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), 1400);
    EXPECT_EQ(runtime->findByName(ads::LocalAdProvider::kOverlayName, false), nullptr);
}

} // namespace
