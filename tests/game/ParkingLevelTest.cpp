// The parking level: clock and stars, the hold in the spot, the contact
// failure, the single end, and the spot marker.

#include "GameTest.h"

#include "Camera/VEKO_Camera.h"
#include "Demo/VEKO_Demo.h"
#include "Levels/Parking/ParkingCollisionDetector.h"
#include "Levels/Parking/ParkingFinish.h"
#include "Levels/Parking/ParkingIndicator.h"
#include "Levels/Parking/ParkingManager.h"
#include "Levels/Parking/ParkingSettings.h"
#include "Manager/VEKO_SceneManager.h"
#include "MissionsManagement.h"
#include "SingleplayerManager.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Engine.h"

#include "platform/audio/AudioListener.h"
#include "platform/core/Layers.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"

using namespace platform;
using MM = MissionsManagement;

namespace {

// Plays a parking level from spawn to its end and checks the clock, the panels, the engine, the
// saved stars and the pause. Level() builds the scene, and the tests then push it along by ticking
// frames, by calling the manager or the trigger callbacks directly, or by placing colliders
// against the car. The manager holds the shared state: elapsed time, whether a hold is running and
// whether the level has ended. Three things can end it, a two-second hold, the clock or a contact,
// and the first one shuts out the others. The marker's placement is checked separately as plain
// arithmetic.
constexpr float kFrame = 0.02f; // s

// The pointers below stay null until a test calls Level(), so that call comes first in every test
// of this fixture.
class ParkingLevelTest : public game_test::GameTest {
protected:
    // One mask with two opposite uses: the spot accepts colliders on these layers, while the
    // collision detector ignores them.
    static uint32_t CarLayers() { return Layers::maskOf("VEKO_Vehicle") | Layers::maskOf("VEKO_WheelCollider"); }

    // Ground, the player car at the origin heading +z, the controller with its
    // panels on parking level 1, and the level's pieces (spot 10 m ahead).
    void Level(float levelTime = 30.0f, bool withController = true) {
        ground();
        VEKO_SceneManager::Instance();
        Object* rig = runtime->createObject("ChaseCamera");
        Object* lens = runtime->createObject("RenderCamera");
        lens->setParent(rig, false);
        lens->setTag("MainCamera");
        lens->addComponent<Camera>();
        rig->addComponent<VEKO_Camera>();
        Object* spawn = runtime->createObject("SpawnPoint");
        spawn->setTag("SpawnPoint");
        spawn->setPosition(Vec3(0, 0.6f, 0));
        runtime->createObject("Spawner")->addComponent<VEKO_Demo>();
        // No frame runs between adding VEKO_Demo and this read, so the car must be spawned and
        // made active while the component is being added. The tagged spawn point therefore has to
        // exist beforehand.
        car = VEKO_SceneManager::Instance()->activePlayerVehicle.get();
        // ASSERT_NE returns from the function it stands in, which is why Level() has to return
        // void.
        ASSERT_NE(car, nullptr);

        if (withController) {
            MM::MissionsData data;
            data.isMission = true;
            // One map with three modes; the first mode has three levels and the other two have
            // none. StoredStars() reads the first level of that first mode.
            data.maps.push_back(MM::MapData{{MM::ModeData{std::vector<MM::LevelData>(3)}, MM::ModeData{}, MM::ModeData{}}});
            KeyValueStore::current().setString(MM::SAVE_KEY, MM::ToJson(data));
            Object* holder = runtime->createObject("Singleplayer");
            // The holder stays inactive until the panels and level objects are assigned, so the
            // controller never becomes active half filled in. The save is written earlier still.
            holder->setActive(false);
            controller = holder->addComponent<SingleplayerManager>();
            controller->levelFailedPanel = runtime->activeScene().createObject("Failed", holder);
            controller->levelFinishPanel = runtime->activeScene().createObject("Finish", holder);
            // Both panels start with their own flag off, so a true activeSelf later means that the
            // end of the level switched the panel on.
            controller->levelFailedPanel->setActive(false);
            controller->levelFinishPanel->setActive(false);
            controller->parkingLevels.emplace_back(runtime->createObject("Parking_1"));
            controller->parkingLevels.emplace_back(runtime->createObject("Parking_2"));
            holder->setActive(true);
        }
        Object* levelObject = runtime->createObject("Parking_Level");
        settings = levelObject->addComponent<ParkingSettings>();
        // The time limits derive from this value. With 30 s, three stars last until 30 s, two
        // until 36 s, and the level fails at 43.2 s.
        settings->levelTime = levelTime;
        spot = runtime->activeScene().createObject("ParkingSpot", levelObject);
        spot->setTag("ParkingFinish");
        spot->setLayer(Layers::kIgnoreRaycast);
        spot->setPosition(Vec3(0, 1, 10));
        auto* volume = spot->addComponent<BoxCollider>();
        // Centred at z = 10, the volume reaches from z = 7.25 to 12.75, so a car at the origin
        // starts outside it.
        volume->size = Vec3(3, 2, 5.5f);
        volume->setTrigger(true);
        finish = spot->addComponent<ParkingFinish>();
        finish->vehicleLayer = CarLayers();

        Object* managerObject = runtime->createObject("ParkingManager");
        manager = managerObject->addComponent<ParkingManager>();
        clock = runtime->createObject("Clock")->addComponent<ui::Text>();
        manager->numberOfTime = clock;
        // The detector shares the manager's object, so destroying that object removes both.
        detector = managerObject->addComponent<ParkingCollisionDetector>();
        detector->vehicleLayer = CarLayers();
        // One frame lets the new components start before the test touches them; the clock text is
        // already expected after it.
        frames(1);
    }
    // The first box collider found under the car. Tests hand it to the trigger callbacks as the
    // player's body and read its bounds to place obstacles.
    Collider* CarBody() const { return car->object().getComponentInChildren<BoxCollider>(); }
    // A cone-sized obstacle on the given layer at p.
    Object* Obstacle(const Vec3& p, const char* layer = "VEKO_Obstacle") {
        Object* o = runtime->createObject("Cone");
        o->setLayer(Layers::nameToLayer(layer));
        o->setPosition(p);
        // The box is centred on p, so putting p on a face of the car body sinks half the box, 0.2
        // m, into the body.
        o->addComponent<BoxCollider>()->size = Vec3(0.4f, 0.8f, 0.4f);
        return o;
    }
    bool EngineRunning() const { return car->Engine()->engineRunning; }
    int Coins() const { return KeyValueStore::current().getInt("AllCoins", 0); }
    int StoredStars() const {
        // Parses the stored text anew on each call, so it shows what was really saved. It relies
        // on the save that Level() writes when it makes a controller.
        return MM::Parse(KeyValueStore::current().getString(MM::SAVE_KEY))->maps[0].modes[0].levels[0].stars;
    }
    // Runs the clock to the given elapsed time in whole frames.
    void RunTo(float elapsed) {
        while (manager->ElapsedTime() + kFrame * 0.5f < elapsed && Time::timeScale() > 0) runtime->tick(kFrame);
    }

    VEKO_CarController* car = nullptr;
    // Stays null when Level() is called with withController false.
    SingleplayerManager* controller = nullptr;
    ParkingSettings* settings = nullptr;
    ParkingManager* manager = nullptr;
    ParkingFinish* finish = nullptr;
    ParkingCollisionDetector* detector = nullptr;
    ui::Text* clock = nullptr;
    Object* spot = nullptr;
};

TEST_F(ParkingLevelTest, StarsFollowTheElapsedTimeAndTheClockStartsAtTheWholeTime) {
    Level(30.0f);
    // 43.2 is 1.44 times the 30 s level time.
    EXPECT_FLOAT_EQ(manager->TotalLevelTime(), 43.2f);
    EXPECT_EQ(ParkingManager::FormatClock(manager->TotalLevelTime()), "00:43");
    EXPECT_EQ(clock->text, "00:43");
    // A value just short of a whole second counts as that second: 61.9996 s reads as 62 s, not 61.
    EXPECT_EQ(ParkingManager::FormatClock(61.9996f), "01:02");
    struct Case {
        float elapsed;
        int stars;
        int bonus;
    };
    // Both limits are inclusive: exactly 30 s still earns three stars and exactly 36 s still earns
    // two, while 0.01 s more drops one star.
    for (const Case& c : {Case{30.0f, 3, 200}, Case{30.01f, 2, 100}, Case{36.0f, 2, 100}, Case{36.01f, 1, 0}}) {
        manager->elapsedTime = c.elapsed;
        EXPECT_EQ(manager->CalculateStars(), c.stars) << c.elapsed;
        EXPECT_EQ(ParkingManager::BonusFor(c.stars), c.bonus);
    }
}

TEST_F(ParkingLevelTest, TimeOverFailsOnceStopsTheEngineAndPausesOnThePanel) {
    Level(30.0f);
    // Stops 0.2 s before the limit, where the level must still be running.
    RunTo(43.0f);
    EXPECT_TRUE(manager->IsTimeRunning());
    EXPECT_FALSE(controller->levelFailedPanel->activeSelf());
    // 20 frames are 0.4 s, twice what is left. The elapsed time must nevertheless stop at exactly
    // 43.2 s.
    frames(20);
    EXPECT_FLOAT_EQ(manager->ElapsedTime(), 43.2f);
    EXPECT_TRUE(manager->timeOverTriggered);
    EXPECT_FALSE(manager->IsTimeRunning());
    EXPECT_EQ(clock->text, "00:00");
    EXPECT_TRUE(controller->levelFailedPanel->activeSelf());
    EXPECT_FALSE(EngineRunning());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(AudioListener::paused());
    EXPECT_FALSE(controller->levelFinishPanel->activeSelf());
}

TEST_F(ParkingLevelTest, HoldIsCancelledByAnExitAndCompletesAfterTwoSecondsInside) {
    Level(30.0f);
    manager->ParkingEntered();
    frames(75); // 1.5 s
    manager->ParkingExited();
    // With the 1.5 s before the exit this makes 2.5 s, so a hold that survived the exit would have
    // finished by now.
    frames(50);
    EXPECT_FALSE(controller->levelFinishPanel->activeSelf());
    EXPECT_TRUE(manager->IsTimeRunning());

    manager->ParkingEntered();
    // A hold that resumed from the earlier 1.5 s would end within these frames, so this also shows
    // that a new entry counts from zero.
    frames(97); // 1.96 s inside
    EXPECT_FALSE(controller->levelFinishPanel->activeSelf());
    frames(5); // past 2.0 s: the routine sees it at its next pass
    EXPECT_TRUE(controller->levelFinishPanel->activeSelf());
    EXPECT_FALSE(manager->IsTimeRunning());
    EXPECT_FALSE(EngineRunning());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_EQ(Coins(), 700);
    // About 227 frames, or 4.5 s, have passed in all, well inside the 30 s for three stars.
    EXPECT_EQ(StoredStars(), 3);
}

TEST_F(ParkingLevelTest, TimeOverDuringAHoldOnlyFails) {
    Level(30.0f);
    RunTo(42.0f);
    // Entered at 42 s, the hold would need until 44 s, but the clock runs out at 43.2 s. The 3 s
    // of frames that follow cover both moments.
    manager->ParkingEntered();
    frames(150);
    EXPECT_TRUE(controller->levelFailedPanel->activeSelf());
    EXPECT_FALSE(controller->levelFinishPanel->activeSelf());
    EXPECT_EQ(Coins(), 0);
    // Nothing ends the level again once the panel is left.
    Time::setTimeScale(1.0f);
    manager->ParkingEntered();
    frames(150);
    EXPECT_FALSE(controller->levelFinishPanel->activeSelf());
    // A second ending would have set the time scale back to 0.
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(ParkingLevelTest, OnlyThePlayerCarsOwnCollidersStartAndCancelTheHold) {
    Level(30.0f);
    Object* other = runtime->createObject("OtherCar");
    // The other car is on an accepted layer, so the layer mask alone cannot turn it away; the spot
    // must also check whose collider it is.
    other->setLayer(Layers::nameToLayer("VEKO_Vehicle"));
    other->setPosition(Vec3(50, 1, 50));
    auto* otherBody = other->addComponent<BoxCollider>();

    Material* marking = Resources::load<Material>("ParkingSpotMarking");
    ASSERT_NE(marking, nullptr);
    manager->parkingMaterial = marking;
    finish->onTriggerEnter(*otherBody);
    EXPECT_FALSE(manager->IsHolding());
    finish->onTriggerEnter(*CarBody());
    EXPECT_TRUE(manager->IsHolding());
    EXPECT_EQ(marking->color(), manager->validParkingColor);
    finish->onTriggerExit(*otherBody); // another car leaving changes nothing
    EXPECT_TRUE(manager->IsHolding());
    finish->onTriggerExit(*CarBody());
    EXPECT_FALSE(manager->IsHolding());
    // Enters once more so that the material carries the hold colour at the moment the manager is
    // destroyed.
    finish->onTriggerEnter(*CarBody());
    // The shared material outlives the scene: it gets its normal colour back.
    runtime->destroyImmediate(&manager->object());
    EXPECT_EQ(marking->color(), Color(0, 0, 1, 1));
}

TEST_F(ParkingLevelTest, TriggerCollidersOfThePlayerCarNeitherStartNorCancelTheHold) {
    Level(30.0f);
    Object* sensor = runtime->activeScene().createObject("Sensor", &car->object());
    sensor->setLayer(Layers::nameToLayer("VEKO_Vehicle"));
    auto* volume = sensor->addComponent<BoxCollider>();
    // The sensor belongs to the player's car and is on an accepted layer, so being a trigger is
    // the one thing that rules it out.
    volume->setTrigger(true);
    finish->onTriggerEnter(*volume);
    EXPECT_FALSE(manager->IsHolding());
    finish->onTriggerEnter(*CarBody());
    ASSERT_TRUE(manager->IsHolding());
    // The body is still inside, so the sensor leaving must not cancel the hold.
    finish->onTriggerExit(*volume);
    EXPECT_TRUE(manager->IsHolding());
}

TEST_F(ParkingLevelTest, WithoutLevelSettingsAHoldNeitherEndsNorPays) {
    Level(30.0f);
    runtime->destroyImmediate(&settings->object());
    runtime->destroyImmediate(&manager->object()); // a scene whose level lost its settings
    Object* idle = runtime->createObject("IdleParkingManager");
    // A fresh manager is needed because the one from Level() had already started with settings
    // present.
    auto* bare = idle->addComponent<ParkingManager>();
    frames(1);
    bare->ParkingEntered();
    frames(200); // well past the two-second hold
    EXPECT_FALSE(controller->levelFinishPanel->activeSelf());
    EXPECT_FALSE(controller->levelFailedPanel->activeSelf());
    EXPECT_EQ(Coins(), 0);
}

TEST_F(ParkingLevelTest, DrivingIntoTheSpotAndStoppingFinishesTheLevel) {
    Level(30.0f);
    // Puts the car in the middle of the spot at its spawn height. No callback is called by hand
    // here, so the physics trigger itself has to start the hold.
    VEKO_SceneManager::Instance()->Transport(car, Vec3(0, 0.6f, 10), Quat::identity());
    // Allows up to 4 s, twice the hold, and leaves early once the panel shows. If it never shows,
    // the loop still ends and the check below fails.
    for (int i = 0; i < 200 && !controller->levelFinishPanel->activeSelf(); ++i) runtime->tick(kFrame);
    EXPECT_TRUE(controller->levelFinishPanel->activeSelf());
    EXPECT_EQ(StoredStars(), 3);
}

TEST_F(ParkingLevelTest, TouchingAnObstacleFailsInThatStepButTheCarsOwnLayersDoNot) {
    Level(30.0f);
    const Bounds body = CarBody()->bounds();
    // A car part on a vehicle layer overlapping the body never fails the level.
    Obstacle(body.center + Vec3(body.extents.x, 0, 0), "VEKO_Vehicle");
    frames(5);
    EXPECT_FALSE(detector->levelFailed);
    // The count is taken before the cone appears. One tick must add exactly one physics step,
    // which proves the failure came in the first step with contact.
    const uint64_t step = runtime->time().physicsStepCount;
    Obstacle(body.center + Vec3(0, 0, body.extents.z));
    runtime->tick(kFrame);
    EXPECT_EQ(runtime->time().physicsStepCount, step + 1);
    EXPECT_TRUE(detector->levelFailed);
    EXPECT_TRUE(controller->levelFailedPanel->activeSelf());
    EXPECT_FALSE(manager->IsTimeRunning());
    EXPECT_FALSE(EngineRunning());
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST_F(ParkingLevelTest, AfterAFinishATouchNoLongerFailsOrPauses) {
    Level(30.0f);
    manager->ParkingEntered();
    // 101 frames are 2.02 s, just past the hold.
    frames(101);
    ASSERT_TRUE(controller->levelFinishPanel->activeSelf());
    // The home button unpauses; the coasting car then brushes a cone.
    Time::setTimeScale(1.0f);
    AudioListener::setPaused(false);
    const Bounds body = CarBody()->bounds();
    // The same placement on the front face fails a running level, so the finished state is what
    // must keep it quiet here.
    Obstacle(body.center + Vec3(0, 0, body.extents.z));
    frames(5);
    EXPECT_FALSE(detector->levelFailed);
    EXPECT_FALSE(controller->levelFailedPanel->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(ParkingLevelTest, WithoutAControllerAnEndLeavesTheGameRunning) {
    Level(30.0f, false);
    manager->ParkingEntered();
    frames(101);
    EXPECT_FALSE(manager->IsTimeRunning());
    EXPECT_FALSE(EngineRunning());
    // The level still ends and the engine stops, but time is not paused, since there is no panel
    // from which the player could resume.
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "ParkingManager: no end panel to show; the game is left running."));
}

TEST(ParkingIndicatorPlacement, MarkerOnScreenAtTheEdgeOrMirroredFromBehind) {
    constexpr float W = 800, H = 600, M = 80;
    struct Case {
        Vec3 screen;
        Vec2 expected;
        bool onScreen;
    };
    // With an 800 by 600 screen and a margin of 80, off-screen markers lie on a frame from 80 to
    // 720 across and 80 to 520 up. A point behind the camera has its offset from the centre
    // reversed. In the last row the offset (3600, 2700) has direction (0.8, 0.6); the top is
    // reached after 220 / 0.6 = 366.7, sooner than the side at 320 / 0.8 = 400, so x is about 693.
    const Case cases[] = {
        {Vec3(200, 150, 10), Vec2(200, 150), true},  // on screen
        {Vec3(800, 600, 10), Vec2(800, 600), true},  // the corner counts as on screen
        {Vec3(2000, 300, 10), Vec2(720, 300), false}, // off to the right
        {Vec3(400, -900, 10), Vec2(400, 80), false},  // below
        {Vec3(200, 300, -10), Vec2(720, 300), false}, // behind, left: mirrored to the right edge
        {Vec3(400, 300, -10), Vec2(400, 520), false}, // behind, dead centre: middle of the top edge
        {Vec3(4000, 3000, 10), Vec2(400 + 0.8f * 220 / 0.6f, 520), false}, // up and right: the top edge bounds first
    };
    for (const Case& c : cases) {
        bool onScreen = false;
        const Vec2 p = ParkingIndicator::MarkerPosition(c.screen, W, H, M, onScreen);
        EXPECT_NEAR(p.x, c.expected.x, 1e-3f) << c.screen.x << "," << c.screen.y << "," << c.screen.z;
        EXPECT_NEAR(p.y, c.expected.y, 1e-3f) << c.screen.x << "," << c.screen.y << "," << c.screen.z;
        EXPECT_EQ(onScreen, c.onScreen);
    }
    EXPECT_EQ(ParkingIndicator::DistanceText(16.4f), "16 m");
    // Halves go to the even number: 16.5 gives 16 and 17.5 gives 18.
    EXPECT_EQ(ParkingIndicator::DistanceText(16.5f), "16 m");
    EXPECT_EQ(ParkingIndicator::DistanceText(17.5f), "18 m");
}

TEST_F(ParkingLevelTest, MarkerHidesNearTheSpotAndDuringTheFirstTenthOfASecond) {
    Level(30.0f);
    Object* marker = runtime->createObject("Marker");
    Object* icon = runtime->activeScene().createObject("Icon", marker);
    auto* distance = runtime->activeScene().createObject("Distance", marker)->addComponent<ui::Text>();
    spot->setPosition(Vec3(0, 1, 16));
    auto* indicator = marker->addComponent<ParkingIndicator>();
    indicator->icon = icon;
    indicator->distanceValue = distance;
    frames(2);
    EXPECT_FALSE(indicator->indicatorVisible); // the first 0.1 s
    // Seven frames make 0.14 s, past the initial hidden period.
    frames(5);
    EXPECT_TRUE(indicator->indicatorVisible);
    EXPECT_TRUE(icon->activeSelf());
    EXPECT_EQ(distance->text, "16 m");
    // 14 m counts as near while the 16 m before did not, so the hiding distance lies between the
    // two.
    spot->setPosition(car->transform().position() + Vec3(0, 0, 14));
    frames(1);
    EXPECT_FALSE(indicator->indicatorVisible);
    EXPECT_FALSE(icon->activeSelf());
}

} // namespace
