// Countdown and checkpoint level 1 of the authored village, played by a
// scripted driver at the keyboard through the input manager: each straight
// run ends on the controller's finish panel, pays income plus star bonus and
// stores the level's stars in the mission record.

#include "GameTest.h"

#include "Levels/Checkpoint/CheckpointManager.h"
#include "Levels/Countdown/CountdownManager.h"
#include "Levels/Countdown/CountdownSettings.h"
#include "Manager/VEKO.h"
#include "Manager/VEKO_SceneManager.h"
#include "MissionsManagement.h"
#include "SingleplayerManager.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Engine.h"

#include "platform/audio/AudioListener.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scenes.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <functional>
#include <iterator>

using namespace platform;
using MM = MissionsManagement;

namespace {

constexpr float kFrame = 0.02f; // s

class TimedLevelsEndToEndTest : public game_test::GameTest {
protected:
    // The village on level 1 of a mode, as the mission screen leaves the record.
    SingleplayerManager* Village(MM::MissionMode mode, int level = 1, bool mission = true) {
        MM::MissionsData data;
        data.isMission = mission;
        data.selectedMode = mode;
        data.selectedLevel = level;
        data.maps.push_back(MM::MapData{{MM::ModeData{std::vector<MM::LevelData>(3)},
                                         MM::ModeData{std::vector<MM::LevelData>(3)},
                                         MM::ModeData{std::vector<MM::LevelData>(3)}}});
        KeyValueStore::current().setString(MM::SAVE_KEY, MM::ToJson(data));
        KeyValueStore::current().setInt("AllCoins", 1000);
        if (!Scenes::loadImmediate("Village")) return nullptr;
        runtime->tick(kFrame);
        return runtime->findFirstOfType<SingleplayerManager>();
    }
    // Full throttle straight ahead until an end panel shows; true for the finish panel.
    bool DriveUntilTheEnd(SingleplayerManager& controller, float seconds) {
        frames(25, kFrame); // settle on the suspension
        InputSystem::instance().keyboard().setKey("w", true);
        for (float t = 0; t < seconds; t += kFrame) {
            if (controller.levelFinishPanel->activeInHierarchy() || controller.levelFailedPanel->activeInHierarchy()) break;
            runtime->tick(kFrame);
        }
        InputSystem::instance().keyboard().setKey("w", false);
        return controller.levelFinishPanel->activeInHierarchy();
    }
    static int StoredStars(MM::MissionMode mode) {
        const auto stored = MM::Parse(KeyValueStore::current().getString(MM::SAVE_KEY));
        return stored ? stored->maps[0].modes[static_cast<int>(mode)].levels[0].stars : -1;
    }
};

TEST_F(TimedLevelsEndToEndTest, CountdownLevelOneDrivenToItsDestinationPaysAndStoresStars) {
    SingleplayerManager* controller = Village(MM::MissionMode::Countdown);
    ASSERT_NE(controller, nullptr);
    auto* manager = runtime->findFirstOfType<CountdownManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->isTimeRunning);
    EXPECT_FLOAT_EQ(manager->countdownSettings.get()->LevelTime(), 30.0f);
    ASSERT_NE(manager->target.get(), nullptr); // the spawned car
    ASSERT_TRUE(DriveUntilTheEnd(*controller, 30.0f)) << "time left " << manager->CurrentTime();
    const int stars = manager->WinStars();
    EXPECT_EQ(stars, 3) << "time left " << manager->TimeRemaining();
    EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), 1000 + 500 + 200);
    EXPECT_EQ(StoredStars(MM::MissionMode::Countdown), 3);
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST_F(TimedLevelsEndToEndTest, CheckpointLevelOneDrivenThroughItsCirclesPaysAndStoresStars) {
    SingleplayerManager* controller = Village(MM::MissionMode::Checkpoint);
    ASSERT_NE(controller, nullptr);
    auto* manager = runtime->findFirstOfType<CheckpointManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->IsTimeRunning());
    EXPECT_EQ(manager->allCheckpoint.get()->text, "/4");
    ASSERT_TRUE(DriveUntilTheEnd(*controller, 30.0f)) << "segments " << manager->checkpointScores.size();
    ASSERT_EQ(manager->checkpointScores.size(), 4u);
    EXPECT_EQ(manager->numberOfCheckpoint.get()->text + manager->allCheckpoint.get()->text, "4/4");
    const int score = manager->GetFinalCheckpointScore();
    const int stars = score >= 3 ? 3 : score == 2 ? 2 : 1;
    const int bonus = stars == 3 ? 200 : stars == 2 ? 100 : 0;
    EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), 1000 + 500 + bonus);
    EXPECT_EQ(StoredStars(MM::MissionMode::Checkpoint), stars);
    VEKO_CarController* car = VEKO_SceneManager::Existing()->activePlayerVehicle.get();
    ASSERT_TRUE(car && car->Engine());
    EXPECT_FALSE(car->Engine()->engineRunning); // stopped at the finish
}

// Level 2 runs up the middle street and turns right at its far junction: a driver steering along
// the streets, slowing for the corner, passes every circle in order and finishes.
TEST_F(TimedLevelsEndToEndTest, CheckpointLevelTwoDrivenAlongItsStreetsToTheFinishPays) {
    SingleplayerManager* controller = Village(MM::MissionMode::Checkpoint, 2);
    ASSERT_NE(controller, nullptr);
    auto* manager = runtime->findFirstOfType<CheckpointManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->allCheckpoint.get()->text, "/5");
    VEKO_CarController* car = VEKO_SceneManager::Existing()->activePlayerVehicle.get();
    ASSERT_NE(car, nullptr);
    const Rigidbody* body = car->object().getComponent<Rigidbody>();
    ASSERT_NE(body, nullptr);
    frames(25, kFrame); // settle on the suspension
    // The middle street north, the junction's centre, then the street east to the finish.
    const Vec3 waypoints[] = {{0, 0, 30}, {0, 0, 98}, {40, 0, 100}, {95, 0, 100}};
    size_t next = 0;
    Keyboard& keys = InputSystem::instance().keyboard();
    for (float t = 0; t < 60.0f && next < std::size(waypoints); t += kFrame) {
        if (controller->levelFinishPanel->activeInHierarchy() || controller->levelFailedPanel->activeInHierarchy()) break;
        const Vec3 heading = car->transform().forward();
        Vec3 to = waypoints[next] - car->transform().position();
        to.y = 0;
        if (to.magnitude() < 6.0f) ++next;
        const float right = heading.z * to.x - heading.x * to.z;
        const float speed = body->velocity().magnitude();              // m/s
        const float target = next == 1 && to.magnitude() < 30.0f ? 6.0f : 12.0f; // slow for the corner
        keys.setKey("w", speed < target);
        keys.setKey("s", speed > target + 2.0f);
        keys.setKey("d", right > 0.03f * to.magnitude());
        keys.setKey("a", right < -0.03f * to.magnitude());
        runtime->tick(kFrame);
    }
    for (const char* key : {"w", "s", "a", "d"}) keys.setKey(key, false);
    ASSERT_TRUE(controller->levelFinishPanel->activeInHierarchy())
        << "circles passed " << manager->checkpointScores.size() << ", at " << car->transform().position().x << ", "
        << car->transform().position().z;
    EXPECT_EQ(manager->numberOfCheckpoint.get()->text + manager->allCheckpoint.get()->text, "5/5");
    const int score = manager->GetFinalCheckpointScore();
    const int bonus = score >= 3 ? 200 : score == 2 ? 100 : 0;
    EXPECT_EQ(KeyValueStore::current().getInt("AllCoins"), 1000 + manager->Income() + bonus);
}

// Level 2 turns off the middle street at its far junction; a player who drives on past it
// reaches the street's end, where the open world's teleporter stands. In a level that pad would
// put the car back at the start, the clock still running.
TEST_F(TimedLevelsEndToEndTest, TheTeleporterAtTheStreetsEndSendsBackInFreeRoamOnly) {
    for (const bool mission : {true, false}) {
        SCOPED_TRACE(mission ? "countdown level 2" : "free roam");
        ASSERT_NE(Village(MM::MissionMode::Countdown, 2, mission), nullptr);
        const Object* pad = runtime->findByName("Teleporter");
        ASSERT_NE(pad, nullptr);
        VEKO_CarController* car = VEKO_SceneManager::Existing()->activePlayerVehicle.get();
        ASSERT_NE(car, nullptr);
        frames(25, kFrame); // settle on the suspension
        // On the street just short of the pad, rolling onto it.
        VEKO::Transport(car, pad->position() + Vec3(0, 0.6f, -12), car->transform().rotation());
        InputSystem::instance().keyboard().setKey("w", true);
        float furthest = car->transform().position().z;
        EXPECT_EQ(pad->activeInHierarchy(), !mission);
        for (int i = 0; i < 250; ++i) {
            runtime->tick(kFrame);
            furthest = std::max(furthest, car->transform().position().z);
        }
        InputSystem::instance().keyboard().setKey("w", false);
        const float z = car->transform().position().z;
        if (mission) {
            EXPECT_GT(furthest, pad->position().z) << "the car did not reach the pad";
            EXPECT_GT(z, pad->position().z - 20) << "sent back to the start";
        } else {
            EXPECT_LT(z, 0.0f) << "the free-roam teleporter did not send the car back";
        }
    }
}

} // namespace
