// A scripted driver plays arcade level 1 of the authored arcade scene at the
// keyboard, through the input manager and the real physics: the car breaks
// the fence on its way to the finish, and the level pays its reward plus the
// fence bonus and stores its stars and the unlock.

#include "GameTest.h"

#include "Levels/Arcade/LevelsArcade.h"
#include "Levels/Arcade/LevelsArcadeManager.h"
#include "Levels/Arcade/PlayManagement.h"
#include "Manager/VEKO_SceneManager.h"
#include "Other/FenceBroken.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/audio/AudioListener.h"
#include "platform/core/Object.h"
#include "platform/input/Input.h"
#include "platform/scene/Scenes.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/Time.h"

#include <functional>

using namespace platform;

namespace {

// Loads the Arcade and MainMenu scenes as authored and checks what they do with values put in the
// key-value store beforehand. The store is both input and output: LevelsArcade picks the level to
// play, and coins, unlock and stars are read back from it. The tests write their keys first, then
// load the scene, then run a frame before looking at its components.
constexpr float kFrame = 0.02f; // s

class ArcadeEndToEndTest : public game_test::GameTest {};

TEST_F(ArcadeEndToEndTest, DriverBreaksTheFenceReachesTheFinishAndIsPaid) {
    KeyValueStore& store = KeyValueStore::current();
    store.setInt("LevelsArcade", 1);
    // A balance other than zero shows that the payment is added to it and does not replace it: 50
    // + 100 + 90 = 240 at the end.
    store.setInt("AllCoins", 50);
    ASSERT_TRUE(Scenes::loadImmediate("Arcade"));
    frames(1, kFrame);
    auto* arcade = runtime->findFirstOfType<LevelsArcade>();
    // Checked before the pointer asserts, so that a load error is printed even when one of them
    // then stops the test.
    for (const LogEntry& e : log.entries()) EXPECT_NE(e.level, LogLevel::Error) << e.message; // the scene data loads clean
    ASSERT_NE(arcade, nullptr);
    ASSERT_TRUE(arcade->enabled());
    auto* fence = runtime->findFirstOfType<FenceBroken>();
    ASSERT_NE(fence, nullptr);
    EXPECT_EQ(fence->levelsArcade.get(), arcade);
    VEKO_SceneManager* scene = VEKO_SceneManager::Existing();
    ASSERT_TRUE(scene && scene->activePlayerVehicle.get());
    VEKO_CarController* car = scene->activePlayerVehicle.get();
    frames(25, kFrame); // settle on the suspension

    // The key stays down until it is released below, and no steering is given, so the authored
    // fence and finish must both lie on the car's unsteered path.
    InputSystem::instance().keyboard().setKey("w", true);
    ASSERT_TRUE(runUntil([&] { return arcade->levelEnded; }, 30.0f))
        << "z " << car->object().position().z << " speed " << car->speed;
    InputSystem::instance().keyboard().setKey("w", false);

    EXPECT_TRUE(fence->isBroken);
    EXPECT_TRUE(arcade->finishPanel.get()->activeSelf()) << "driven " << arcade->elapsedTime << " s";
    EXPECT_EQ(arcade->bonus, 90);
    EXPECT_EQ(store.getInt("AllCoins", 0), 50 + 100 + 90);
    EXPECT_EQ(store.getInt("ArcadeUnlockedLevel", 0), 2);
    // The driven time comes out of the physics, so the stored stars are compared with GetStars()
    // and not with a fixed number.
    EXPECT_EQ(store.getInt("ArcadeLevelStars_1", 0), arcade->GetStars());
    EXPECT_GE(arcade->GetStars(), 1);
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST_F(ArcadeEndToEndTest, EveryAuthoredLevelHasSettingsAFinishAndItsProp) {
    for (int n = 1; n <= 5; ++n) {
        // Assigning make_unique straight over the old pointer would build the new runtime before
        // the old one's destructor ran; the explicit reset reverses that order.
        runtime.reset(); // the current runtime is the last one made
        runtime = std::make_unique<Runtime>();
        KeyValueStore::current().setInt("LevelsArcade", n);
        ASSERT_TRUE(Scenes::loadImmediate("Arcade"));
        frames(1, kFrame);
        auto* arcade = runtime->findFirstOfType<LevelsArcade>();
        ASSERT_NE(arcade, nullptr) << n;
        EXPECT_TRUE(arcade->enabled()) << n;
        EXPECT_GT(arcade->threeStarsTime, 0.0f) << n;
        const auto* manager = runtime->findFirstOfType<LevelsArcadeManager>();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->levels.size(), 5u);
        EXPECT_EQ(manager->nextLevelButton.get()->activeSelf(), n < 5) << n;
    }
    // Nothing in the loop clears the log, so one check after it covers the loads of all five
    // levels.
    EXPECT_FALSE(log.contains(LogLevel::Error, "Nu există niciun LevelSettings activ în scenă!"));
}

TEST_F(ArcadeEndToEndTest, MenuGridShowsTheStoredProgressOfEveryArcadeLevel) {
    KeyValueStore& store = KeyValueStore::current();
    store.setInt("ArcadeUnlockedLevel", 3);
    store.setInt("ArcadeLevelStars_1", 3);
    store.setInt("ArcadeLevelStars_2", 1);
    ASSERT_TRUE(Scenes::loadImmediate("MainMenu"));
    frames(1, kFrame);
    auto* grid = runtime->findFirstOfType<PlayManagement>(true);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->levels.size(), 5u);
    // A mark that is not set counts as off, so a missing reference fails the EXPECT_TRUE checks
    // instead of crashing the test.
    auto on = [](const Ref<Object>& mark) { return mark.get() && mark.get()->activeSelf(); };
    EXPECT_TRUE(on(grid->levels[0].completed) && on(grid->levels[0].star3));
    EXPECT_TRUE(on(grid->levels[1].completed) && on(grid->levels[1].star1));
    EXPECT_FALSE(on(grid->levels[1].star2));
    EXPECT_TRUE(on(grid->levels[2].current));
    EXPECT_TRUE(on(grid->levels[3].locked) && on(grid->levels[4].locked));
}

} // namespace
