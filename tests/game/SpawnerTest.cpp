// The player-car spawner of the driving scenes and its trigger zones.

#include "GameTest.h"

#include "Camera/VEKO_Camera.h"
#include "Customization/VEKO_CustomizationStation.h"
#include "Data Assets/VEKO_DemoVehicles.h"
#include "Demo/VEKO_Demo.h"
#include "Demo/VEKO_GasStation.h"
#include "Demo/VEKO_Teleporter.h"
#include "Manager/VEKO_SceneManager.h"
#include "UI/VEKO_UIManager.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_FuelTank.h"
#include "Vehicle/VEKO_OtherAddons.h"

#include "platform/audio/AudioListener.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/time/Time.h"

using namespace platform;

namespace {

// Spawns the player's car through VEKO_Demo in a scene built by hand and checks which car appears,
// where, and in what state. The order is fixed: stored choices and the template list first, then
// DrivingScene, then Spawner, because the car is created while the spawner component is being
// added. The tests then find the car through the scene manager, which the spawner, camera and
// zones share. ZoneTest builds on this with a car already in place and puts trigger boxes around
// it or in its way.
class SpawnerTest : public game_test::GameTest {
protected:
    // Tests point the instance at lists on their own stack, which are gone by now. It is cleared
    // before the base tears the scene down, so nothing there can reach a dead list.
    void TearDown() override {
        VEKO_DemoVehicles::instance = nullptr;
        GameTest::TearDown();
    }

    // A scene like the village: ground, scene manager, chase camera, a spawn point.
    void DrivingScene(const Vec3& spawnAt, const Vec3& spawnEuler, bool withSpawnPoint = true) {
        ground();
        // Called for its effect: the manager exists before a spawner has a car to register.
        VEKO_SceneManager::Instance();
        Object* rig = runtime->createObject("ChaseCamera");
        Object* lens = runtime->createObject("RenderCamera");
        lens->setParent(rig, false);
        lens->addComponent<Camera>();
        camera = rig->addComponent<VEKO_Camera>();
        if (withSpawnPoint) {
            spawnPoint = runtime->createObject("SpawnPoint");
            // The spawner looks for this tag, not for the object's name.
            spawnPoint->setTag("SpawnPoint");
            spawnPoint->setPosition(spawnAt);
            spawnPoint->setEulerAngles(spawnEuler);
        }
    }
    // The car is there when this returns, without a frame having run. Whatever the spawner reads
    // must be set up before the call.
    VEKO_Demo* Spawner() { return runtime->createObject("Spawner")->addComponent<VEKO_Demo>(); }
    // Null when nothing was spawned, so tests assert on it before using the car.
    VEKO_CarController* PlayerCar() { return VEKO_SceneManager::Instance()->activePlayerVehicle.get(); }

    VEKO_Camera* camera = nullptr;
    // Stays null when the scene is built without a spawn point.
    Object* spawnPoint = nullptr;
};

TEST_F(SpawnerTest, StoredNamePicksTheTemplateOfThatNameElseTheFirst) {
    // Three templates, the third named like the pickup.
    VEKO_DemoVehicles list;
    Object* hatch = Resources::loadTemplate("CityHatch");
    Object* pickup = Resources::loadTemplate("RanchPickup");
    // The hatch is listed twice, so looking up its name also shows that the first match wins.
    list.vehicles = {hatch, hatch, pickup};
    VEKO_DemoVehicles::instance = &list;
    struct Case {
        const char* name;
        int index;
    };
    // Empty and unknown names fall back to 0. Case counts too: "ranchpickup" gives 0, not 2.
    for (const Case& c : {Case{"", 0}, Case{"NoSuchCar", 0}, Case{"RanchPickup", 2}, Case{"CityHatch", 0},
                          Case{"ranchpickup", 0}})
        EXPECT_EQ(VEKO_Demo::IndexOfVehicle(c.name), c.index) << c.name;

    DrivingScene(Vec3(5, 0.5f, 7), Vec3(0, 90, 0));
    KeyValueStore::current().setString("SelectedVehicleName", "RanchPickup");
    VEKO_Demo* spawner = Spawner();
    EXPECT_EQ(spawner->selectedVehicleIndex, 2);
    ASSERT_NE(PlayerCar(), nullptr);
    // Only the start is compared, so the instance's name may carry more than its template's.
    EXPECT_EQ(PlayerCar()->object().name().rfind("RanchPickup", 0), 0u) << PlayerCar()->object().name();
}

TEST_F(SpawnerTest, OfflineSpawnPutsAControllableRunningCarAtTheSpawnPointHeadingByYawOnly) {
    // Tilted about x and z: only the heading survives.
    DrivingScene(Vec3(12, 0.6f, -30), Vec3(20, 135, -15));
    Spawner();
    VEKO_CarController* car = PlayerCar();
    ASSERT_NE(car, nullptr);
    // Checked before a frame runs, while physics has not yet let the car drop.
    EXPECT_LT((car->transform().position() - Vec3(12, 0.6f, -30)).magnitude(), 1e-3f);
    const Quat q = car->transform().rotation();
    EXPECT_NEAR(q.x, 0.0f, 1e-5f);
    EXPECT_NEAR(q.z, 0.0f, 1e-5f);
    // With x and z at zero, this shows that y and w were scaled back to unit length after the tilt
    // was removed.
    EXPECT_NEAR(q.y * q.y + q.w * q.w, 1.0f, 1e-5f);
    const Vec3 forward = car->transform().forward();
    EXPECT_NEAR(forward.y, 0.0f, 1e-4f);
    const Vec3 pointForward = spawnPoint->forward();
    // Dropping x and z keeps the heading within a few degrees of the tilted point's.
    EXPECT_GT(Vec3::dot(forward, Vec3(pointForward.x, 0, pointForward.z).normalized()), 0.99f);
    // Control, engine and camera target are looked at only after the new car has had frames to
    // start up.
    frames(2);
    EXPECT_TRUE(car->canControl);
    EXPECT_TRUE(car->engineRunning);
    EXPECT_EQ(camera->TargetCar(), car);
}

TEST_F(SpawnerTest, StoredOnlineChoiceStillGetsTheCarOfflineAndSaysWhy) {
    // The stored flag alone does not put the game in a room, so the spawner takes the offline
    // path.
    KeyValueStore::current().setInt("IsMultiplayer", 1);
    DrivingScene(Vec3(3, 0.6f, 3), Vec3());
    Spawner();
    ASSERT_NE(PlayerCar(), nullptr);
    EXPECT_LT((PlayerCar()->transform().position() - Vec3(3, 0.6f, 3)).magnitude(), 1e-3f);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Online play chosen but not in a room; the car is spawned offline"));
}

TEST_F(SpawnerTest, YawOnlyRotationIsAlwaysAUnitQuaternion) {
    // Dropping x and z here leaves (0, 0, 0, 0), which has no length to divide by, so identity is
    // the expected answer.
    const Quat flipped = Quat::euler(Vec3(180, 0, 0)); // (1, 0, 0, 0): nothing left about y
    const Quat q = VEKO_Demo::YawOnly(flipped);
    EXPECT_EQ(q, Quat::identity());
    // Both remaining parts carry the same factor cos 15°: y is about 0.483 and w about 0.837.
    // Dividing by their length, 0.966, gives 0.5 and 0.866, which is 60 degrees about y.
    const Quat tilted = VEKO_Demo::YawOnly(Quat::euler(Vec3(30, 60, 0)));
    EXPECT_NEAR(tilted.y * tilted.y + tilted.w * tilted.w, 1.0f, 1e-6f);
    EXPECT_NEAR(tilted.eulerAngles().y, 60.0f, 0.5f);
}

TEST_F(SpawnerTest, ActorsMapOntoSpawnPointsInTurnAndNoPointsGiveNone) {
    // Actors count from 1 and points from 0, so the index is (actor - 1) modulo 4: actor 5 is back
    // at point 0.
    const int expected[] = {0, 1, 2, 3, 0, 1};
    for (int actor = 1; actor <= 6; ++actor) EXPECT_EQ(VEKO_Demo::SpawnPointIndexForActor(actor, 4), expected[actor - 1]);
    // No points gives -1, so callers must check before indexing.
    EXPECT_EQ(VEKO_Demo::SpawnPointIndexForActor(3, 0), -1);
    // Actor 0 comes to -1 before wrapping; it must land on 3 and not on a negative index.
    EXPECT_EQ(VEKO_Demo::SpawnPointIndexForActor(0, 4), 3);
}

TEST_F(SpawnerTest, SceneWithoutSpawnPointSpawnsAtTheOriginAndSaysSo) {
    DrivingScene(Vec3(), Vec3(), false);
    Spawner();
    ASSERT_NE(PlayerCar(), nullptr);
    EXPECT_LT(PlayerCar()->transform().position().magnitude(), 1e-3f);
    EXPECT_TRUE(log.contains(LogLevel::Warning,
                             "VEKO_Demo: the scene has no object tagged SpawnPoint; the car is spawned at the origin"));
}

TEST_F(SpawnerTest, EmptyTemplateListSpawnsNothingAndSaysSo) {
    VEKO_DemoVehicles empty;
    // An empty list is not the same as no list: the instance is set, but index 0 is already out of
    // range.
    VEKO_DemoVehicles::instance = &empty;
    DrivingScene(Vec3(0, 0.5f, 0), Vec3());
    Spawner();
    // Gives a late spawn the chance to show, and runs the scene and camera without a player car.
    frames(2);
    EXPECT_EQ(PlayerCar(), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Error, "VEKO_Demo: no car template at index 0 of VEKO_DemoVehicles; no car is spawned"));
}

TEST_F(SpawnerTest, RespawnPutsTheCarBackStillAndLeavesTheGameRunningAndAudible) {
    DrivingScene(Vec3(0, 0.6f, 0), Vec3(0, 45, 0));
    VEKO_Demo* spawner = Spawner();
    VEKO_CarController* car = PlayerCar();
    ASSERT_NE(car, nullptr);
    frames(20);
    Rigidbody* body = car->getComponent<Rigidbody>();
    car->transform().setPosition(Vec3(40, 2, 40));
    // Linear and angular velocity are both set, so forgetting to clear either one would show.
    body->setVelocity(Vec3(10, 0, 5));
    body->setAngularVelocity(Vec3(0, 2, 0));
    // An end panel paused the game.
    Time::setTimeScale(0.0f);
    AudioListener::setPaused(true);

    // No frame runs before the checks, so gravity has added nothing and the velocities can be
    // compared with exact zero.
    spawner->RespawnLocal();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(AudioListener::paused());
    EXPECT_LT((car->transform().position() - Vec3(0, 0.6f, 0)).magnitude(), 1e-3f);
    EXPECT_NEAR(car->transform().eulerAngles().y, 45.0f, 0.1f);
    EXPECT_EQ(body->velocity().magnitude(), 0.0f);
    EXPECT_EQ(body->angularVelocity().magnitude(), 0.0f);
    EXPECT_EQ(camera->TargetCar(), car);

    // Restarting from a paused panel leaves the reloaded scene running and audible too.
    Time::setTimeScale(0.0f);
    AudioListener::setPaused(true);
    // Time and sound must be restored by the call itself, since no frame follows. The old car and
    // body are not used after this point.
    spawner->RestartScene();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(AudioListener::paused());
}

// Each test starts with a player car that has been spawned and has run for ten frames.
class ZoneTest : public SpawnerTest {
protected:
    void SetUp() override {
        SpawnerTest::SetUp();
        DrivingScene(Vec3(0, 0.6f, 0), Vec3());
        Spawner();
        car = PlayerCar();
        // A fatal failure in SetUp skips the test body, so the tests can use car without checking
        // it.
        ASSERT_NE(car, nullptr);
        frames(10);
    }
    // A trigger box around the car's spawn.
    Object* Zone(const char* name) {
        Object* zone = runtime->createObject(name);
        // With the size below, the box reaches from -6 to 6 across and from -1 to 3 in height,
        // which takes in a car standing at the spawn.
        zone->setPosition(Vec3(0, 1, 0));
        auto* box = zone->addComponent<BoxCollider>();
        box->size = Vec3(12, 4, 12);
        box->setTrigger(true);
        return zone;
    }
    VEKO_CarController* car = nullptr;
};

TEST_F(ZoneTest, GasStationRefillsOncePerCarAndStepUpToTheTank) {
    VEKO_FuelTank* tank = car->OtherAddonsManager()->FuelTank();
    ASSERT_NE(tank, nullptr);
    // Several colliders of the car sit inside the zone.
    ASSERT_GT(car->object().getComponentsInChildren<Collider>().size(), 0u);
    tank->fuelTankCapacity = 10.0f;
    // Both consumption rates are zero, so a change in the tank comes from the station alone.
    tank->baseLitersPerHour = 0.0f;
    tank->maxLitersPerHour = 0.0f;
    Zone("Gas")->addComponent<VEKO_GasStation>()->refillSpeed = 5.0f; // l/s
    // Physics steps are counted rather than assumed equal to frames. With 51 steps, 50 of them
    // refill 0.1 l each and 10 l becomes 15 l; refilling once per collider would give a multiple
    // of that.
    const uint64_t before = runtime->time().physicsStepCount;
    frames(51);
    const auto steps = static_cast<float>(runtime->time().physicsStepCount - before);
    // The first step only finds the car inside.
    EXPECT_NEAR(tank->fuelTankCapacity, 10.0f + 5.0f * 0.02f * (steps - 1), 0.02f);
    // 600 frames of 0.02 s at 5 l/s would bring 60 l, so the tank has to stop exactly at its
    // default capacity.
    frames(600);
    EXPECT_EQ(tank->fuelTankCapacity, tank->fuelTankCapacityDefault);
}

TEST_F(ZoneTest, TeleporterMovesACarStillToItsPointAndIgnoresTriggerVolumes) {
    Object* destination = runtime->createObject("Destination");
    destination->setPosition(Vec3(80, 0.6f, 80));
    destination->setEulerAngles(Vec3(0, 90, 0));
    Object* zone = runtime->createObject("TeleportZone");
    // The box spans 28 to 32 in z, well away from the car waiting at the origin.
    zone->setPosition(Vec3(0, 1, 30));
    auto* box = zone->addComponent<BoxCollider>();
    box->size = Vec3(12, 4, 4);
    box->setTrigger(true);
    zone->addComponent<VEKO_Teleporter>()->spawnPoint = destination;

    // Another trigger volume carrying a car controller drifts through: nothing happens to it.
    Object* ghost = runtime->createObject("Ghost");
    ghost->setPosition(Vec3(0, 1, 30));
    ghost->addComponent<BoxCollider>()->setTrigger(true);
    frames(3);
    EXPECT_LT((ghost->position() - Vec3(0, 1, 30)).magnitude(), 1e-4f);

    Rigidbody* body = car->getComponent<Rigidbody>();
    car->transform().setPosition(Vec3(0, 0.6f, 30));
    // At 15 m/s the car covers under a metre in three frames and stays inside the zone, so a
    // standstill afterwards is the teleporter's work.
    body->setVelocity(Vec3(0, 0, 15));
    frames(3);
    // The wide margins here and below leave room for the car to settle in the frames after its
    // arrival.
    EXPECT_LT((car->transform().position() - Vec3(80, 0.6f, 80)).magnitude(), 0.5f);
    EXPECT_LT(body->velocity().magnitude(), 1.0f);

    // A trigger volume that belongs to a car is ignored; the car's own body is not.
    auto* teleporter = zone->getComponent<VEKO_Teleporter>();
    Object* sensor = runtime->activeScene().createObject("Sensor", &car->object());
    auto* sensorBox = sensor->addComponent<BoxCollider>();
    sensorBox->setTrigger(true);
    // Moved away from the destination first, or a wrongly accepted sensor would leave the position
    // unchanged.
    car->transform().setPosition(Vec3(-50, 0.6f, -50));
    // Called directly, without a physics step, so the result depends on this one collider and the
    // position can be checked closely.
    teleporter->onTriggerEnter(*sensorBox);
    EXPECT_LT((car->transform().position() - Vec3(-50, 0.6f, -50)).magnitude(), 1e-3f);
    Collider* solid = nullptr;
    // Keeps the last solid collider found; any of them will do.
    for (Collider* c : car->object().getComponentsInChildren<Collider>())
        if (!c->isTrigger()) solid = c;
    ASSERT_NE(solid, nullptr);
    teleporter->onTriggerEnter(*solid);
    EXPECT_LT((car->transform().position() - Vec3(80, 0.6f, 80)).magnitude(), 1e-3f);
}

TEST_F(ZoneTest, CustomizationZoneOpensTheHudsPanelOrSaysThereIsNoHud) {
    // The round without a HUD has to come first, because the HUD made in the second round is not
    // destroyed.
    for (const bool withHud : {false, true}) {
        SCOPED_TRACE(withHud ? "with the HUD" : "without the HUD");
        Object* panel = nullptr;
        if (withHud) {
            panel = runtime->createObject("CustomizationPanel");
            panel->setActive(false);
            runtime->createObject("HUD")->addComponent<VEKO_UIManager>()->customization = panel;
        }
        // Drops the first round's error, which would otherwise count against the second.
        log.clear();
        Object* zone = Zone("Customize");
        zone->addComponent<VEKO_CustomizationStation>();
        frames(3);
        EXPECT_EQ(log.contains(LogLevel::Error, "VEKO_UIManager couldn't be found in the scene."), !withHud);
        if (panel) {
            EXPECT_TRUE(panel->activeSelf()) << "the car drove in";
        }
        // Removed at once, so the next round has only its own zone around the car.
        runtime->destroyImmediate(zone);
    }
}

} // namespace
