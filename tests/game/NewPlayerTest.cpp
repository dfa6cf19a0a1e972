// What a first-time player runs into outside the pause menu: a locked arcade
// tile opens nothing, and a stored mission level past the village's list
// still plays a level with its clock and its end panel.

#include "MenuRoadTest.h"

#include "Levels/Arcade/LevelSettings.h"
#include "Levels/Checkpoint/CheckpointLevel.h"
#include "Levels/Checkpoint/CheckpointManager.h"
#include "Levels/Countdown/CountdownSettings.h"
#include "Levels/LevelGoalBanner.h"
#include "Levels/LevelPauseMenu.h"
#include "Levels/Parking/ParkingManager.h"
#include "MissionsManagement.h"
#include "SingleplayerManager.h"
#include "UI/VEKO_UIManager.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Customizer.h"

#include "platform/input/InputSystem.h"
#include "platform/physics/Collider.h"
#include "platform/render/Render.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/gl/OffscreenContext.h"

#include "platform/store/KeyValueStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

using namespace platform;
using MM = MissionsManagement;

namespace {

class NewPlayerTest : public game_test::MenuRoadTest {
protected:
    static constexpr int kShotWidth = 320;  // pixels
    static constexpr int kShotHeight = 180; // pixels
    void TearDown() override {
        Time::setTimeScale(1.0f);
        QualitySettings::reset();
        MenuRoadTest::TearDown();
    }
    void Village(MM::MissionMode mode, int level = 1) { ASSERT_TRUE(LoadVillage(true, mode, level)); }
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
    ASSERT_TRUE(LoadVillage(true, MM::MissionMode::Parking, 5));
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

// The odometer in the stored loadout of the default car, km; -1 without one.
float StoredOdometer() {
    auto* car = VEKO_SceneManager::Existing() ? VEKO_SceneManager::Existing()->activePlayerVehicle.get() : nullptr;
    const std::string key = car && car->Customizer() ? car->Customizer()->saveFileName : "CityHatch";
    const std::string record = KeyValueStore::current().getString(key);
    const size_t at = record.find("\"odometer\":");
    return at == std::string::npos ? -1.0f : std::stof(record.substr(at + 11));
}

// A careful first-timer: reads for 3 s, pulls away at 3 m/s² and holds 40 km/h.
float CarefulSeconds(float metres, bool standingStart) {
    constexpr float kReading = 3.0f, kAcceleration = 3.0f, kCruise = 40.0f / 3.6f; // s, m/s², m/s
    if (!standingStart) return metres / kCruise;
    const float accelerating = kCruise * kCruise / (2 * kAcceleration); // m
    if (metres <= accelerating) return kReading + std::sqrt(2 * metres / kAcceleration);
    return kReading + kCruise / kAcceleration + (metres - accelerating) / kCruise;
}
// Along the streets: the levels run on a grid.
float StreetMetres(const Vec3& a, const Vec3& b) { return std::fabs(a.x - b.x) + std::fabs(a.z - b.z); }

TEST_F(NewPlayerTest, FirstLevelOfEveryModeGivesTwiceWhatACarefulFirstTimerNeeds) {
    Village(MM::MissionMode::Countdown);
    const Vec3 start = runtime->findWithTag("SpawnPoint")->position();
    auto* countdown = runtime->findFirstOfType<CountdownSettings>();
    ASSERT_NE(countdown, nullptr);
    const float toDestination = StreetMetres(start, runtime->findWithTag("CountdownDestination")->position());
    EXPECT_GE(countdown->Time1Star(), 2 * CarefulSeconds(toDestination, true)) << "countdown, " << toDestination << " m";

    Village(MM::MissionMode::Checkpoint);
    auto* course = runtime->findFirstOfType<CheckpointLevel>();
    auto* checkpoints = runtime->findFirstOfType<CheckpointManager>();
    ASSERT_NE(course, nullptr);
    ASSERT_NE(checkpoints, nullptr);
    Vec3 from = runtime->findWithTag("SpawnPoint")->position();
    for (size_t i = 0; i < course->checkpointCircle.size(); ++i) {
        const Vec3 to = course->checkpointCircle[i]->position();
        EXPECT_GE(checkpoints->timeCheckpoint, 2 * CarefulSeconds(StreetMetres(from, to), i == 0)) << "gate " << i + 1;
        from = to;
    }

    KeyValueStore::current().setInt("LevelsArcade", 1);
    ASSERT_TRUE(Scenes::loadImmediate("Arcade"));
    runtime->tick(kFrame);
    auto* arcade = runtime->findFirstOfType<LevelSettings>();
    ASSERT_NE(arcade, nullptr);
    const Object* finish = runtime->findByName("Finish", false);
    ASSERT_NE(finish, nullptr);
    const float toFinish = StreetMetres(runtime->findWithTag("SpawnPoint")->position(), finish->position());
    EXPECT_GE(arcade->ThreeStarsTime() * 1.6f, 2 * CarefulSeconds(toFinish, true)) << "arcade, " << toFinish << " m";
}

// The arrow's tip points along the street toward the destination and dips toward the road, so
// the chase camera behind and above the car looks onto its face instead of along its edge.
TEST_F(NewPlayerTest, CountdownArrowPointsAtTheDestinationWithItsFaceToTheCamera) {
    Village(MM::MissionMode::Countdown, 2); // the destination lies off to the side
    runUntil([] { return false; }, 2.0f);   // the arrow turns at its rate
    const Object* shape = runtime->findByName("Shape", false);
    const Object* destination = runtime->findWithTag("CountdownDestination");
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(destination, nullptr);
    const Vec3 tip = shape->forward();
    Vec3 toward = destination->position() - shape->position();
    toward.y = 0;
    Vec3 level = tip;
    level.y = 0;
    EXPECT_GT(Vec3::dot(level.normalized(), toward.normalized()), 0.97f) << "the arrow points away from the destination";
    EXPECT_GT(tip.y, 0.3f) << "the arrow lies level or dips: the camera sees its edge";
    EXPECT_LT(tip.y, 0.8f) << "the arrow points up into the sky";

    // Drawn offscreen: the arrow covers an area of the picture that is as tall as it is wide
    // (a level arrow seen from behind is a thin bar across the street, read as a gate), below
    // the distance it points over.
    std::unique_ptr<OffscreenContext> context = OffscreenContext::create(kShotWidth, kShotHeight);
    ASSERT_NE(context, nullptr);
    SceneRenderer renderer;
    ASSERT_TRUE(renderer.init());
    std::vector<MeshRenderer*> arrow = shape->getComponentsInChildren<MeshRenderer>(false);
    ASSERT_FALSE(arrow.empty());
    QualitySettings::setShadows(ShadowQuality::Disable); // only the arrow itself differs
    const auto frame = [&](bool shown) {
        for (MeshRenderer* r : arrow) r->setEnabled(shown);
        renderer.render(*runtime, *context);
        return context->readPixels();
    };
    const Image with = frame(true), without = frame(false);
    int left = kShotWidth, right = -1, top = kShotHeight, bottom = -1, covered = 0;
    for (int y = 0; y < kShotHeight; ++y)
        for (int x = 0; x < kShotWidth; ++x) {
            const Color a = with.pixel(x, y), b = without.pixel(x, y);
            if (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 0.1f) continue;
            ++covered;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GT(covered, 0) << "the arrow is out of the picture";
    const int width = right - left + 1, height = bottom - top + 1;
    EXPECT_GE(height, 0.6f * width) << width << " x " << height << " px";
    EXPECT_GE(height, kShotHeight / 12) << width << " x " << height << " px";
    const auto* distance = runtime->findByName("Distance", false);
    ASSERT_NE(distance, nullptr);
    const float labelBottom = 1.0f - distance->getComponent<ui::RectTransform>()->worldRect().y / Screen::height();
    EXPECT_GT(static_cast<float>(top) / kShotHeight, labelBottom) << "the arrow covers the distance";
}

// A gate stands across the street it is driven along: a car in either lane of the leg that
// leads to it goes through its trigger, and its bar spans the road instead of lying along it.
TEST_F(NewPlayerTest, EveryCheckpointGateSpansTheStreetItIsReachedAlong) {
    constexpr float kLaneOffset = 2.5f;  // m from the centre line to a lane's middle
    constexpr float kCarHalfWidth = 0.9f; // m
    for (int level = 1; level <= 3; ++level) {
        Village(MM::MissionMode::Checkpoint, level);
        auto* course = runtime->findFirstOfType<CheckpointLevel>();
        ASSERT_NE(course, nullptr);
        Vec3 from = runtime->findWithTag("SpawnPoint")->position();
        for (size_t i = 0; i < course->checkpointCircle.size(); ++i) {
            SCOPED_TRACE("level " + std::to_string(level) + ", gate " + std::to_string(i + 1));
            Object* gate = course->checkpointCircle[i].get();
            const Vec3 to = gate->position();
            const bool eastWest = std::fabs(to.x - from.x) > std::fabs(to.z - from.z);
            from = to;
            gate->setActive(true);
            const auto* trigger = gate->getComponent<BoxCollider>();
            ASSERT_NE(trigger, nullptr);
            const Vec3 extents = trigger->bounds().extents;
            EXPECT_GE(eastWest ? extents.z : extents.x, kLaneOffset + kCarHalfWidth) << "a lane passes beside it";
            const Object* bar = gate->find("Ring");
            ASSERT_NE(bar, nullptr);
            const Vec3 along = bar->right(); // the bar's length
            EXPECT_LT(std::fabs(eastWest ? along.x : along.z), 0.1f) << "the bar lies along the street";
        }
    }
}

TEST_F(NewPlayerTest, DistanceDrivenInALevelSurvivesRestartNextAndHome) {
    using Leave = void (SingleplayerManager::*)();
    struct Way {
        const char* what;
        Leave leave;
        const char* scene;
    };
    for (const Way& way : {Way{"restart", &SingleplayerManager::RestartLevel, "Village"},
                           Way{"next", &SingleplayerManager::NextLevel, "Village"},
                           Way{"home", &SingleplayerManager::GoToHome, "MainMenu"}}) {
        SCOPED_TRACE(way.what);
        Village(MM::MissionMode::Countdown);
        auto* hud = runtime->findFirstOfType<VEKO_UIManager>();
        ASSERT_NE(hud, nullptr);
        InputSystem::instance().keyboard().setKey("w", true);
        runUntil([&] { return hud->GetOdometerValue() > 0.02f; }, 10.0f);
        InputSystem::instance().keyboard().setKey("w", false);
        const float driven = hud->GetOdometerValue();
        ASSERT_GT(driven, 0.02f);
        (runtime->findFirstOfType<SingleplayerManager>()->*way.leave)();
        runtime->tick(kFrame); // the way out starts a frame after the press
        runtime->tick(kFrame);
        // Stored before the scene goes: a kill during the load loses nothing either.
        EXPECT_NEAR(StoredOdometer(), driven, 0.01f);
        for (int i = 0; i < 120; ++i) runtime->tick(kFrame);
        EXPECT_EQ(Scenes::activeName(), way.scene);
        EXPECT_NEAR(StoredOdometer(), driven, 0.01f) << "the next scene starts from an older distance";
    }
}

TEST_F(NewPlayerTest, TheFirstFramesOfADrivingSceneAreCoveredThenTheGameShows) {
    for (const char* scene : {"Village", "Arcade"}) {
        SCOPED_TRACE(scene);
        if (std::string(scene) == "Village") {
            ASSERT_TRUE(LoadVillage(false, MM::MissionMode::Parking)); // one frame run
        } else {
            ASSERT_TRUE(Scenes::loadImmediate(scene));
            runtime->tick(kFrame);
        }
        // What the overlay draws last, over everything else.
        auto drawnLast = [] {
            const auto canvases = ui::Canvas::activeCanvases();
            std::string last;
            for (ui::Canvas* canvas : canvases)
                for (const ui::CanvasElement& e : canvas->elements()) last = e.graphic->object().name();
            return last;
        };
        EXPECT_EQ(drawnLast(), "StartCover") << "the first frame shows the scene half made";
        const Object* cover = runtime->findByName("StartCover", true);
        ASSERT_NE(cover, nullptr);
        const Rect covered = cover->getComponent<ui::RectTransform>()->worldRect();
        EXPECT_GE(covered.width, 1280.0f);
        EXPECT_GE(covered.height, 720.0f);
        for (int i = 0; i < 3; ++i) runtime->tick(kFrame);
        EXPECT_FALSE(cover->activeInHierarchy()) << "the cover stays over the game";
    }
}

TEST_F(NewPlayerTest, EveryLevelSaysItsGoalAtTheStartAndThenClearsTheScreen) {
    struct Case {
        const char* what;
        std::function<void()> load;
    };
    const Case cases[] = {
        {"parking", [&] { Village(MM::MissionMode::Parking); }},
        {"countdown", [&] { Village(MM::MissionMode::Countdown); }},
        {"checkpoint", [&] { Village(MM::MissionMode::Checkpoint); }},
        {"arcade", [&] {
             KeyValueStore::current().setInt("LevelsArcade", 1);
             ASSERT_TRUE(Scenes::loadImmediate("Arcade"));
             runtime->tick(kFrame);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.load();
        auto* goal = runtime->findFirstOfType<LevelGoalBanner>();
        ASSERT_NE(goal, nullptr) << "no goal shows at the start";
        const auto* line = goal->object().find("Text")->getComponent<ui::Text>();
        EXPECT_GT(line->text.size(), 20u);
        for (int i = 0; i < 8 * 60; ++i) runtime->tick(kFrame);
        EXPECT_FALSE(goal->object().activeInHierarchy()) << "the goal stays over the level";
    }
}

} // namespace
