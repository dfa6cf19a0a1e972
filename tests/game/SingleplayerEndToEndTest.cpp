// The main road, headless and by injected input only: boot, menu, missions,
// the first parking level in the village, a scripted driver at the keyboard
// parks the car in the spot, the finish panel pays and stores, and the home
// button brings back the menu with the new balance and the next level.

#include "MenuRoadTest.h"

#include "Levels/Parking/ParkingManager.h"
#include "Manager/VEKO_SceneManager.h"
#include "MissionsManagement.h"
#include "SingleplayerManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/input/InputSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"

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
    VEKO_CarController* car = VEKO_SceneManager::Instance()->activePlayerVehicle.get();
    ASSERT_NE(car, nullptr);
    const Object* spot = runtime->findWithTag("ParkingFinish");
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->parent()->name(), "Parking_1");

    // The driver: throttle while slow, off and braking once the car's centre
    // is level with the spot's, then the handbrake.
    const Vec3 heading = car->transform().forward();
    auto ahead = [&] { return Vec3::dot(spot->position() - car->transform().position(), heading); };
    auto speed = [&] { return car->object().getComponent<Rigidbody>()->velocity().magnitude(); };
    bool braking = false;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (!braking && ahead() < 0.9f) braking = true;
            Key("w", !braking && speed() < 3.0f);
            Key("s", braking);
            Key("space", braking && speed() < 0.3f);
            return controller->levelFinishPanel->activeInHierarchy() || controller->levelFailedPanel->activeInHierarchy();
        },
        60 * 30));
    Key("w", false);
    Key("s", false);
    Key("space", false);
    ASSERT_TRUE(controller->levelFinishPanel->activeInHierarchy()) << "elapsed " << manager->ElapsedTime();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(controller->star03->activeSelf());
    EXPECT_EQ(controller->total->text, "700");
    EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), 3200);
    const auto stored = MM::Parse(KeyValueStore::current().getString(MM::SAVE_KEY));
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->maps[0].modes[0].levels[0].completed);
    EXPECT_EQ(stored->maps[0].modes[0].levels[0].stars, 3);

    Tap(controller->levelFinishPanel->find("HomeButton"));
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

} // namespace
