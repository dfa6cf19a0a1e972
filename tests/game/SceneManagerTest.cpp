/*
 * Runs the scene manager in a small simulated game and checks what it does at creation, on vehicle
 * events and on direct calls. Creation applies the settings and starts two jobs that finish over
 * later frames: a probe for background work and a cache of the terrains. Spawn and destroy events
 * keep the vehicle list and the player's car up to date, and a change of player car is announced a
 * frame later. Because creation reads the settings, pool mode and terrains, tests prepare these
 * before the first call to manager().
 */
#include "GameTest.h"

#include "Base/VEKO_Singleton.h"
#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Data Assets/VEKO_Settings.h"
#include "Event/VEKO_Events.h"
#include "Manager/VEKO.h"
#include "Manager/VEKO_SceneManager.h"
#include "Others/VEKO_TrailerAttacher.h"
#include "Others/VEKO_TrailerController.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/Object.h"
#include "platform/data/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsMaterial.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/physics/WheelCollider.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/TaskPool.h"
#include "platform/time/Time.h"

#include <string>
#include <vector>

namespace {

using platform::LogLevel;
using platform::Object;
using platform::Quat;
using platform::TaskPool;
using platform::Vec3;

// Compared as a whole text with the logged message, so both must change together.
const char* const kProbeWarning =
    "Multithreading is disabled on this platform, async can't be used with it. Regular methods will be used.";

// The game's data, fresh settings copies and events, a memory store and a
// background pool the test controls.
class SceneManagerTest : public game_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // A static flag that outlives each manager. Starting from false means that a true seen
        // later was set by the probe.
        VEKO_SceneManager::multithreadingSupported = false;
    }

    // The first call creates the manager and later calls return the same one, so the place of that
    // first call in a test decides what the manager finds at creation.
    VEKO_SceneManager* manager() { return VEKO_Singleton<VEKO_SceneManager>::Instance(); }
    VEKO_Settings& settings() { return *VEKO_RuntimeSettings::VEKOSettingsInstance(); }

    // The car comes out controllable with its engine off, which the RegisterPlayer cases below
    // take as their starting state.
    VEKO_CarController* spawn(const Vec3& at = Vec3(0, 0.5f, 0), const Quat& rotation = Quat::identity()) {
        return VEKO::SpawnVKO(platform::Resources::loadTemplate("CityHatch"), at, rotation, false, true, false);
    }
};

// ---- multithreading probe -------------------------------------------------------

TEST_F(SceneManagerTest, ProbeWithAnAnsweringPoolAllowsBackgroundPassesAfterOneSecond) {
    VEKO_SceneManager* m = manager();
    frames(30, 1.0f / 60.0f); // half a second: the job has answered, the probe still waits
    EXPECT_TRUE(m->asyncAttempted);
    EXPECT_TRUE(m->asyncReceived);
    // The answer alone is not enough: the flag changes only when the one-second wait is over. The
    // 40 frames that follow bring the total to 70, about 1.17 s.
    EXPECT_FALSE(VEKO_SceneManager::multithreadingSupported);

    frames(40, 1.0f / 60.0f);
    EXPECT_TRUE(VEKO_SceneManager::multithreadingSupported);
    EXPECT_EQ(log.count(LogLevel::Warning), 0u);
}

TEST_F(SceneManagerTest, ProbeWithAPoolThatNeverAnswersWarnsOnceAndTurnsBackgroundPassesOff) {
    TaskPool::shared().setMode(TaskPool::Mode::Never);
    // Set to true so that the test proves the probe clears an old answer and does not merely leave
    // the flag at false.
    VEKO_SceneManager::multithreadingSupported = true; // an earlier scene's answer
    VEKO_SceneManager* m = manager();
    // 200 frames are about 3.3 s, more than three times the wait, so a probe that repeated itself
    // would show up in the warning count.
    frames(200, 1.0f / 60.0f);

    EXPECT_TRUE(m->asyncAttempted);
    EXPECT_FALSE(m->asyncReceived);
    EXPECT_FALSE(VEKO_SceneManager::multithreadingSupported);
    EXPECT_EQ(log.count(kProbeWarning), 1u);
    EXPECT_TRUE(log.contains(LogLevel::Warning, kProbeWarning));
}

TEST_F(SceneManagerTest, ProbeStartsNoJobAndWarnsNothingWhenTheSettingsTurnMultithreadingOff) {
    settings().multithreading = false;
    VEKO_SceneManager::multithreadingSupported = true;
    VEKO_SceneManager* m = manager();
    frames(100, 1.0f / 60.0f);

    // No attempt and no warning: being switched off by the settings is a choice, not a failure of
    // the platform, yet the flag must still end up false.
    EXPECT_FALSE(m->asyncAttempted);
    EXPECT_FALSE(m->asyncReceived); // an inline pool would have answered a started job
    EXPECT_FALSE(VEKO_SceneManager::multithreadingSupported);
    EXPECT_EQ(log.count(LogLevel::Warning), 0u);
}

TEST_F(SceneManagerTest, ProbeWaitsInGameTimeSoAPausedGameDoesNotEndIt) {
    TaskPool::shared().setMode(TaskPool::Mode::Never);
    platform::Time::setTimeScale(0.0f);
    manager();
    // Over three seconds of frames pass without game time moving. After the scale returns to 1,
    // the full second still has to run, which the 70 frames below cover.
    frames(200, 1.0f / 60.0f);
    EXPECT_EQ(log.count(kProbeWarning), 0u);

    platform::Time::setTimeScale(1.0f);
    frames(70, 1.0f / 60.0f);
    EXPECT_EQ(log.count(kProbeWarning), 1u);
}

// ---- settings applied at creation ---------------------------------------------------

TEST_F(SceneManagerTest, CreationAppliesThePhysicsStepAndFrameRateOfTheSettings) {
    settings().fixedTimeStep = 0.01f;
    settings().maxFPS = 90;
    manager();
    EXPECT_FLOAT_EQ(platform::Time::fixedDeltaTime(), 0.01f);
    EXPECT_EQ(platform::Time::targetFrameRate(), 90);
}

TEST_F(SceneManagerTest, CreationLeavesStepAndFrameRateAloneWithoutTheOverrides) {
    settings().overrideFixedTimeStep = false;
    settings().overrideFPS = false;
    settings().fixedTimeStep = 0.01f;
    // Differs from the 0.01 in the settings, so an unwanted change would be visible.
    platform::Time::setFixedDeltaTime(0.025f);
    manager();
    EXPECT_FLOAT_EQ(platform::Time::fixedDeltaTime(), 0.025f);
    EXPECT_EQ(platform::Time::targetFrameRate(), -1);
}

// ---- cars and the player car ----------------------------------------------------------

TEST_F(SceneManagerTest, SpawnedCarBecomesThePlayersCarAndTheNextFrameAnnouncesTheChangeOnce) {
    VEKO_SceneManager* m = manager();
    std::vector<std::string> raised;
    VEKO_CarController* announced = nullptr;
    // The handlers note the order of the two events: the plain one comes first, then the one that
    // carries the car.
    VEKO_Events::OnVehicleChanged.subscribe(this, [&] { raised.push_back("changed"); });
    VEKO_Events::OnVehicleChangedToVehicle.subscribe(this, [&](VEKO_CarController* car) {
        raised.push_back("changedTo");
        announced = car;
    });

    VEKO_CarController* car = spawn();
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(m->activePlayerVehicle.get(), car);
    ASSERT_EQ(m->allVehicles.size(), 1u);
    EXPECT_EQ(m->allVehicles[0].get(), car);
    // Spawning sets the player's car at once but raises nothing; the manager notices on its next
    // frame that the car differs from lastActivePlayerVehicle.
    EXPECT_TRUE(raised.empty());

    frames(1);
    EXPECT_EQ(raised, (std::vector<std::string>{"changed", "changedTo"}));
    EXPECT_EQ(announced, car);
    EXPECT_EQ(m->lastActivePlayerVehicle.get(), car);

    // Further frames without a change must stay silent, as the last known car has caught up.
    frames(5);
    EXPECT_EQ(raised.size(), 2u);
}

TEST_F(SceneManagerTest, WithoutRegisterLastVehicleAsPlayerASpawnedCarIsOnlyListed) {
    VEKO_SceneManager* m = manager();
    m->registerLastVehicleAsPlayer = false;
    VEKO_CarController* car = spawn();
    EXPECT_EQ(m->activePlayerVehicle.get(), nullptr);
    ASSERT_EQ(m->allVehicles.size(), 1u);
    EXPECT_EQ(m->allVehicles[0].get(), car);
}

TEST_F(SceneManagerTest, ACarEnabledDisabledAndEnabledAgainIsListedOnce) {
    VEKO_SceneManager* m = manager();
    VEKO_CarController* car = spawn();
    // Switching the car off takes it from the list, but it remains the player's car.
    car->object().setActive(false);
    EXPECT_TRUE(m->allVehicles.empty());
    EXPECT_EQ(m->activePlayerVehicle.get(), car); // readers test whether the car still exists

    car->object().setActive(true);
    VEKO_Events::Event_OnVEKOSpawned(car); // announced twice without a disable in between
    ASSERT_EQ(m->allVehicles.size(), 1u);
    EXPECT_EQ(m->allVehicles[0].get(), car);
}

TEST_F(SceneManagerTest, AnAICarIsListedButNeverMadeThePlayersCar) {
    // With no manager listening, the ordinary spawn event is lost. The car can then be announced
    // as an AI car without having been registered as the player's first.
    VEKO_CarController* car = spawn(); // before the manager exists: nobody lists it
    VEKO_SceneManager* m = manager();
    ASSERT_TRUE(m->allVehicles.empty());

    VEKO_Events::Event_OnVEKOAISpawned(car);
    ASSERT_EQ(m->allVehicles.size(), 1u);
    // registerLastVehicleAsPlayer was not switched off here, so it is the AI event that keeps the
    // car from becoming the player's.
    EXPECT_EQ(m->activePlayerVehicle.get(), nullptr);
    VEKO_Events::Event_OnVEKOAIDestroyed(car);
    EXPECT_TRUE(m->allVehicles.empty());
}

// One row of the overload table. Flags that the chosen overload does not take are ignored:
// "CarOnly" carries isControllable = false but expects control, because the car keeps what it was
// spawned with.
struct RegisterCase {
    const char* name;
    int arguments;      // which overload: 1, 2 or 3 arguments
    bool isControllable;
    bool engineState;
    bool expectControl;
    bool expectEngine;
};
// Test listings show the row name rather than its bytes.
inline void PrintTo(const RegisterCase& row, std::ostream* os) { *os << row.name; }

class SceneManagerRegisterTest : public SceneManagerTest, public ::testing::WithParamInterface<RegisterCase> {};

TEST_P(SceneManagerRegisterTest, RegisterPlayerSetsTheCarAndOnlyTheFlagsItIsGiven) {
    const RegisterCase& c = GetParam();
    VEKO_SceneManager* m = manager();
    // Otherwise spawning would already make this the player's car, and the check after the call
    // would prove nothing.
    m->registerLastVehicleAsPlayer = false;
    VEKO_CarController* car = spawn(); // controllable, engine off
    switch (c.arguments) {
    case 1: m->RegisterPlayer(car); break;
    case 2: m->RegisterPlayer(car, c.isControllable); break;
    default: m->RegisterPlayer(car, c.isControllable, c.engineState); break;
    }
    EXPECT_EQ(m->activePlayerVehicle.get(), car);
    EXPECT_EQ(car->canControl, c.expectControl);
    EXPECT_EQ(car->Engine()->engineRunning, c.expectEngine);
    // The engine is switched directly on or off; it must not be left in its starting phase.
    EXPECT_FALSE(car->Engine()->engineStarting);
}

// The row names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Overloads, SceneManagerRegisterTest,
                         ::testing::Values(RegisterCase{"CarOnly", 1, false, false, true, false},
                                           RegisterCase{"NotControllable", 2, false, false, false, false},
                                           RegisterCase{"EngineOn", 3, true, true, true, true},
                                           RegisterCase{"EngineOff", 3, true, false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneManagerTest, DeRegisterPlayerTakesControlAwayAndClearsThePlayersCar) {
    VEKO_SceneManager* m = manager();
    m->DeRegisterPlayer(); // no player car: nothing to do
    VEKO_CarController* car = spawn();
    ASSERT_EQ(m->activePlayerVehicle.get(), car);

    m->DeRegisterPlayer();
    EXPECT_EQ(m->activePlayerVehicle.get(), nullptr);
    EXPECT_FALSE(car->canControl);
}

// ---- run-time choices ---------------------------------------------------------------

TEST_F(SceneManagerTest, SetBehaviorSelectsThePresetInTheCopyAndAnnouncesIt) {
    int announced = 0;
    VEKO_Events::OnBehaviorChanged.subscribe(this, [&] { ++announced; });
    // Off beforehand, so that the true expected below can only come from SetBehavior.
    settings().overrideBehavior = false;
    manager()->SetBehavior(2);

    EXPECT_TRUE(settings().overrideBehavior);
    EXPECT_EQ(settings().behaviorSelectedIndex, 2);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(VEKO_Settings::Instance()->behaviorSelectedIndex, 0); // the loaded asset is untouched
}

// ---- transport -----------------------------------------------------------------------

TEST_F(SceneManagerTest, TransportOfACarAtRestLeavesItAtRestAtTheNewPoseWithoutMotorTorque) {
    ground();
    VEKO_SceneManager* m = manager();
    VEKO_CarController* car = spawn(Vec3(0, 0.5f, 0));
    car->canControl = false; // handbrake held
    frames(100);             // settled on its wheels
    // The settled height is reused for the target, so the car neither drops nor is pushed out of
    // the ground on arrival, which would spoil the check for rest.
    const float restHeight = car->transform().position().y;
    std::vector<platform::WheelCollider*> wheels;
    for (const auto& w : car->AllWheelColliders()) {
        wheels.push_back(w.get()->WheelCollider());
        wheels.back()->motorTorque = 300.0f; // a drive request left over from the step
    }
    // Without this, an empty list would let the torque loop below pass unnoticed.
    ASSERT_EQ(wheels.size(), 4u);

    const Vec3 target(20, restHeight, 30);
    const Quat heading = Quat::euler(0, 90, 0);
    m->Transport(car, target, heading);

    // Checked before another frame runs: a leftover request of 300 would drive the car off its new
    // place on the next physics step.
    for (const platform::WheelCollider* w : wheels) EXPECT_FLOAT_EQ(w->motorTorque, 0.0f);
    platform::Rigidbody* body = car->Rigid();
    EXPECT_LT(Vec3::distance(body->position(), target), 1e-4f);
    EXPECT_LT(body->velocity().magnitude(), 1e-6f);

    frames(50);
    EXPECT_LT(body->velocity().magnitude(), 0.05f);
    EXPECT_LT(body->angularVelocity().magnitude(), 0.05f);
    const Vec3 p = car->transform().position();
    // Only the horizontal drift counts here, since the suspension may still move the body slightly
    // up or down. The limits are wider than right after the transport because 50 frames of physics
    // have run.
    EXPECT_LT(Vec3::distance(Vec3(p.x, 0, p.z), Vec3(target.x, 0, target.z)), 0.03f);
    EXPECT_LT(Quat::angle(car->transform().rotation(), heading), 0.5f);
}

TEST_F(SceneManagerTest, TransportWithoutResetKeepsTheCarMoving) {
    VEKO_SceneManager* m = manager();
    // The car hangs in the air and no frame is run, so neither wheels nor gravity can alter its
    // speed; only Transport can.
    VEKO_CarController* car = spawn(Vec3(0, 5, 0));
    car->Rigid()->setVelocity(Vec3(0, 0, 8));
    m->Transport(car, Vec3(10, 5, 10), Quat::identity(), false);
    EXPECT_LT(Vec3::distance(car->transform().position(), Vec3(10, 5, 10)), 1e-4f);
    EXPECT_NEAR(car->Rigid()->velocity().z, 8.0f, 1e-4f);

    // The same move with the reset asked for, to show that this argument alone decides whether the
    // speed is kept.
    m->Transport(car, Vec3(20, 5, 20), Quat::identity(), true);
    EXPECT_LT(car->Rigid()->velocity().magnitude(), 1e-6f);
}

TEST_F(SceneManagerTest, TransportTakesAHitchedTrailerAlongAndKeepsItBehindTheCar) {
    VEKO_SceneManager* m = manager();
    // Heading east (+x) with the trailer 5 m behind it.
    VEKO_CarController* car = spawn(Vec3(0, 5, 0), Quat::euler(0, 90, 0));
    // The hitch is set up by hand: the attacher goes below the car's "OtherAddons", and both the
    // trailer's flag and the attacher's reference are filled in. The assertion on ConnectedTrailer
    // confirms that the car finds it.
    Object* attacherObject = runtime->createObject("TrailerAttacher");
    attacherObject->setParent(car->object().find("OtherAddons"), false);
    auto* attacher = attacherObject->addComponent<VEKO_TrailerAttacher>();
    Object* trailerObject = runtime->createObject("Trailer");
    trailerObject->setPositionAndRotation(Vec3(-5, 5, 0), Quat::euler(0, 90, 0));
    auto* trailerBody = trailerObject->addComponent<platform::Rigidbody>();
    auto* trailer = trailerObject->addComponent<VEKO_TrailerController>();
    trailer->attached = true;
    attacher->attachedTrailer = trailer;
    ASSERT_EQ(car->ConnectedTrailer(), trailer);
    trailerBody->setVelocity(Vec3(4, 0, 0));

    // Now heading north (+z): the trailer belongs 5 m south of the car.
    m->Transport(car, Vec3(100, 5, 50), Quat::identity());

    // In the car's own frame the trailer sits at (0, 0, -5). With the new heading along +z, that
    // offset turns (100, 5, 50) into (100, 5, 45). Keeping the old world offset would put it at
    // (95, 5, 50) instead.
    EXPECT_LT(Vec3::distance(trailerObject->position(), Vec3(100, 5, 45)), 1e-3f);
    EXPECT_LT(Quat::angle(trailerObject->rotation(), Quat::identity()), 0.01f);
    EXPECT_LT(trailerBody->velocity().magnitude(), 1e-6f);
}

TEST_F(SceneManagerTest, TransportWithoutAPlayerCarDoesNothing) {
    // The first call relies on a player's car that is not there, the second passes none
    // explicitly; both must return without logging an error.
    manager()->Transport(Vec3(1, 2, 3), Quat::identity());
    manager()->Transport(nullptr, Vec3(1, 2, 3), Quat::identity(), true);
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

// ---- terrain cache ----------------------------------------------------------------------

class SceneManagerTerrainTest : public SceneManagerTest {
protected:
    // A 2 x 3 splat map with two layers whose weights tell every cell and layer apart.
    platform::TerrainCollider* terrain(const std::string& name, bool withData) {
        Object* o = runtime->createObject(name);
        auto* t = o->addComponent<platform::TerrainCollider>();
        t->setSharedMaterial(platform::Resources::load<platform::PhysicsMaterial>("Grass"));
        if (withData) {
            t->resolution = 2;
            t->heights = {0, 0, 0, 0};
            t->alphamapWidth = 3;
            t->alphamapHeight = 2;
            t->alphamapLayers = 2;
            // 2 rows x 3 columns x 2 layers make 12 weights, from 0 to 0.55 in steps of 0.05. No
            // two are equal, so a swapped row, column or layer index would show in the comparison.
            for (int i = 0; i < 12; ++i) t->alphamaps.push_back(0.05f * static_cast<float>(i));
            // Called last, once the heights and weights are complete.
            t->markDataChanged();
        }
        return t;
    }
};

TEST_F(SceneManagerTerrainTest, CacheHoldsTheWeightsMaterialAndSizeOfATerrain) {
    platform::TerrainCollider* t = terrain("Terrain", true);
    VEKO_SceneManager* m = manager();
    // The cache is filled over several frames after creation, so the test lets some pass before it
    // reads it.
    frames(5);

    ASSERT_TRUE(m->terrainsInitialized);
    ASSERT_EQ(m->terrains.size(), 1u);
    const VEKO_SceneManager::Terrains& record = m->terrains[0];
    EXPECT_EQ(record.terrain.get(), t);
    // Despite its name, this field holds the terrain's shared physics material, not the collider.
    EXPECT_EQ(record.terrainCollider, t->sharedMaterial());
    EXPECT_EQ(record.alphamapWidth, 3);
    EXPECT_EQ(record.alphamapHeight, 2);
    EXPECT_FLOAT_EQ(record.mNumTextures, 2.0f);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int layer = 0; layer < 2; ++layer)
                EXPECT_FLOAT_EQ(record.SplatWeight(y, x, layer), t->splatWeight(y, x, layer));
    // Row 2 is the first beyond a map two rows high. It must give 0 and not a value from elsewhere
    // in the weights.
    EXPECT_FLOAT_EQ(record.SplatWeight(2, 0, 0), 0.0f); // outside the map
}

TEST_F(SceneManagerTerrainTest, ATerrainWithoutDataIsReportedAndGetsNoCacheRecord) {
    terrain("Hills", false);
    platform::TerrainCollider* good = terrain("Meadow", true);
    VEKO_SceneManager* m = manager();
    frames(6);

    EXPECT_EQ(log.count("Terrain data of the Hills is missing! Check the terrain data..."), 1u);
    EXPECT_TRUE(log.contains(LogLevel::Error, "Terrain data of the Hills is missing! Check the terrain data..."));
    EXPECT_TRUE(m->terrainsInitialized);
    // Both terrains are listed but only one gets a record, so an index into allTerrains does not
    // fit terrains. Code that looks up a record has to compare its terrain reference.
    ASSERT_EQ(m->allTerrains.size(), 2u);
    ASSERT_EQ(m->terrains.size(), 1u);
    EXPECT_EQ(m->terrains[0].terrain.get(), good);
}

TEST_F(SceneManagerTerrainTest, WithoutTerrainsTheCacheStaysUninitialised) {
    VEKO_SceneManager* m = manager();
    frames(10);
    // An empty scene never reports the cache as ready, so readers must test this flag before they
    // use a record.
    EXPECT_FALSE(m->terrainsInitialized);
    EXPECT_TRUE(m->terrains.empty());
}

} // namespace
