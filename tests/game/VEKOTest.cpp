/*
 * Exercises the static calls of VEKO in a running scene: spawning cars from a template, switching
 * control, engine, gearbox and repair on one car, choosing behaviour and mobile controls, and
 * moving a car through a trigger volume. Tests that need a car make it with SpawnVKO, act on it,
 * then read the result from the car's modules, the scene manager, the settings or the captured
 * log. Modules such as the engine change at once, while the car's own copies of their state need a
 * frame to follow, so frames run only where those copies or real motion matter.
 */
#include "GameTest.h"

#include "Base/VEKO_Singleton.h"
#include "Data Assets/MobileController.h"
#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Data Assets/VEKO_Settings.h"
#include "Event/VEKO_Events.h"
#include "Manager/VEKO.h"
#include "Manager/VEKO_SceneManager.h"
#include "Manager/VEKO_TransportOnTrigger.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Damage.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Gearbox.h"

#include "platform/core/Object.h"
#include "platform/data/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsMaterial.h"
#include "platform/physics/Rigidbody.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/TaskPool.h"

#include <string>

namespace {

using platform::LogLevel;
using platform::Object;
using platform::Quat;
using platform::Vec3;
using TransmissionType = VEKO_Gearbox::TransmissionType;

// Base of the plain tests and of both parameterised suites. The runtime, the captured log,
// frames() and ground() come from GameTest; the helpers here only look up shared objects and keep
// no state.
class VEKOTest : public game_test::GameTest {
protected:
    VEKO_SceneManager* manager() { return VEKO_Singleton<VEKO_SceneManager>::Instance(); }
    // Gives the run-time copy of the settings, which the VEKO setters write.
    // VEKO_Settings::Instance() is the loaded asset and must keep its values, so a test that wants
    // to see a change has to read this copy.
    VEKO_Settings& settings() { return *VEKO_RuntimeSettings::VEKOSettingsInstance(); }
    const Object* carTemplate() { return platform::Resources::loadTemplate("CityHatch"); }

};

// ---- spawn ------------------------------------------------------------------

TEST_F(VEKOTest, SpawnCopiesTheTemplateAtThePoseAsAnActiveCar) {
    // A 45 degree turn gives the rotation check its force: a spawn that dropped this argument
    // would miss by 45 degrees against a tolerance of 0.01.
    const Quat heading = Quat::euler(0, 45, 0);
    VEKO_CarController* car = VEKO::SpawnVKO(carTemplate(), Vec3(3, 1, -7), heading, false, false, false);
    ASSERT_NE(car, nullptr);
    // The template is shared by later spawns, so the car handed back must be a separate object.
    EXPECT_NE(&car->object(), carTemplate());
    EXPECT_TRUE(car->object().activeInHierarchy());
    EXPECT_LT(Vec3::distance(car->transform().position(), Vec3(3, 1, -7)), 1e-5f);
    EXPECT_LT(Quat::angle(car->transform().rotation(), heading), 0.01f);
    EXPECT_FALSE(car->canControl);
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

TEST_F(VEKOTest, SpawnWithTheEngineRunningStartsItAtOnce) {
    VEKO_CarController* car = VEKO::SpawnVKO(carTemplate(), Vec3(0, 5, 0), Quat::identity(), false, true, true);
    VEKO_Engine* engine = car->Engine();
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->engineRunning);
    EXPECT_FALSE(engine->engineStarting); // no start delay
    // The car's engineRunning and engineStarting are copies taken from the engine module in a
    // physics step, so they are read only after time has moved on.
    frames(1);
    EXPECT_TRUE(car->engineRunning);
    EXPECT_FALSE(car->engineStarting);
}

TEST_F(VEKOTest, SpawnWithTheEngineOffStopsItAtOnceAndKeepsItOff) {
    VEKO_CarController* car = VEKO::SpawnVKO(carTemplate(), Vec3(0, 5, 0), Quat::identity(), false, true, false);
    VEKO_Engine* engine = car->Engine();
    EXPECT_FALSE(engine->engineRunning);
    EXPECT_FALSE(engine->engineStarting);
    frames(100); // two seconds: longer than any start delay
    EXPECT_FALSE(car->engineRunning);
    EXPECT_FLOAT_EQ(car->producedEngineTorque, 0.0f);
}

TEST_F(VEKOTest, SpawnAsPlayerRegistersTheCarEvenWhenSpawnedCarsAreNotMadePlayers) {
    // Turned off so that only the explicit player argument can fill activePlayerVehicle. The first
    // spawn then leaves it null and the second sets it, while allVehicles takes in both cars.
    manager()->registerLastVehicleAsPlayer = false;
    VEKO_CarController* other = VEKO::SpawnVKO(carTemplate(), Vec3(0, 5, 0), Quat::identity(), false, true, true);
    EXPECT_EQ(manager()->activePlayerVehicle.get(), nullptr);
    VEKO_CarController* player = VEKO::SpawnVKO(carTemplate(), Vec3(5, 5, 0), Quat::identity(), true, true, true);
    EXPECT_EQ(manager()->activePlayerVehicle.get(), player);
    EXPECT_EQ(manager()->allVehicles.size(), 2u);
    EXPECT_NE(other, player);
}

TEST_F(VEKOTest, SpawnOfAMissingTemplateOrOneWithoutACarMakesNothing) {
    // Counted before the refused spawns, so that a copy made first and then abandoned would show
    // up as an extra root object.
    const size_t rootsBefore = runtime->activeScene().rootCount();
    // The cast gives the null a pointer type, so the form taking a template object is the one
    // called.
    EXPECT_EQ(VEKO::SpawnVKO(static_cast<const Object*>(nullptr), Vec3(), Quat::identity(), true, true, true), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Error, "SpawnVKO: the vehicle template is missing"));

    const Object* notACar = platform::Resources::loadTemplate("Rim_Standard");
    // Must be fatal: a null here would repeat the missing-template case instead of testing a
    // template without a car, and the name is read through this pointer below.
    ASSERT_NE(notACar, nullptr);
    EXPECT_EQ(VEKO::SpawnVKO(notACar, Vec3(), Quat::identity(), true, true, true), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Error, "SpawnVKO: " + notACar->name() + " has no VEKO_CarController on its root"));
    EXPECT_EQ(runtime->activeScene().rootCount(), rootsBefore);
}

// ---- one car ------------------------------------------------------------------

struct GearCase {
    const char* name;
    int overload; // 0: the bool form, 1: the transmission form
    // Read only when overload is 0; the rows for the transmission form leave it false.
    bool state;
    // Read only when overload is 1; the rows for the bool form fill it with Manual, which has no
    // effect on them.
    TransmissionType type;
    TransmissionType expected;
};
// Test listings show the row name rather than its bytes.
inline void PrintTo(const GearCase& row, std::ostream* os) { *os << row.name; }

class VEKOGearTest : public VEKOTest, public ::testing::WithParamInterface<GearCase> {};

TEST_P(VEKOGearTest, SetAutomaticGearWritesTheGearboxTransmission) {
    const GearCase& c = GetParam();
    VEKO_CarController* car = VEKO::SpawnVKO(carTemplate(), Vec3(0, 5, 0), Quat::identity(), false, true, true);
    // Three of the four rows expect something other than this start value, so they pass only if
    // the call really writes the gearbox.
    car->Gearbox()->transmissionType = TransmissionType::Automatic_DNRP;
    // The argument's type picks the overload: a bool maps false to Manual and true to Automatic,
    // while a TransmissionType is stored as given.
    if (c.overload == 0)
        VEKO::SetAutomaticGear(car, c.state);
    else
        VEKO::SetAutomaticGear(car, c.type);
    EXPECT_EQ(car->Gearbox()->transmissionType, c.expected);
}

// The lambda turns each row's name into the test's suffix. GoogleTest wants such names unique and
// made of letters, digits and underscores, so a new row must keep to that.
INSTANTIATE_TEST_SUITE_P(
    Forms, VEKOGearTest,
    ::testing::Values(GearCase{"FalseIsManual", 0, false, TransmissionType::Manual, TransmissionType::Manual},
                      GearCase{"TrueIsAutomatic", 0, true, TransmissionType::Manual, TransmissionType::Automatic},
                      GearCase{"ExplicitManual", 1, false, TransmissionType::Manual, TransmissionType::Manual},
                      GearCase{"ExplicitDNRP", 1, false, TransmissionType::Automatic_DNRP,
                               TransmissionType::Automatic_DNRP}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VEKOTest, CarOperationsSetTheFlagsAndRefuseAMissingCar) {
    // Spawned controllable and with the engine off, the opposite of what the next calls ask for,
    // so each flag has to change to pass.
    VEKO_CarController* car = VEKO::SpawnVKO(carTemplate(), Vec3(0, 5, 0), Quat::identity(), false, true, false);
    VEKO::SetControl(car, false);
    VEKO::SetExternalControl(car, true);
    VEKO::SetEngine(car, true);
    EXPECT_FALSE(car->canControl);
    EXPECT_TRUE(car->externalControl);
    EXPECT_TRUE(car->Engine()->engineRunning);
    VEKO::SetEngine(car, false);
    EXPECT_FALSE(car->Engine()->engineRunning);

    // These three calls ignore a null car silently, whereas SetControl and SetEngine each log one
    // error. Checking for 0 before the second group and 2 after it shows which group wrote them.
    VEKO::SetExternalControl(nullptr, true);
    VEKO::SetAutomaticGear(nullptr, true);
    VEKO::Repair(nullptr);
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
    VEKO::SetControl(nullptr, true);
    VEKO::SetEngine(nullptr, true);
    EXPECT_EQ(log.count(LogLevel::Error), 2u);
}

TEST_F(VEKOTest, RepairWithoutAPlayerCarDoesNothing) {
    manager()->registerLastVehicleAsPlayer = false;
    VEKO_CarController* car = VEKO::SpawnVKO(carTemplate(), Vec3(0, 5, 0), Quat::identity(), false, true, true);
    // Spawning may write to the log, so it is emptied here and whatever remains at the end must
    // come from Repair.
    log.clear();
    VEKO::Repair();
    EXPECT_EQ(manager()->activePlayerVehicle.get(), nullptr);
    EXPECT_TRUE(car->object().activeInHierarchy());
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(VEKOTest, RepairRequestsAFullRepairFromTheDamageModule) {
    manager()->registerLastVehicleAsPlayer = false;
    VEKO_CarController* car = VEKO::SpawnVKO(carTemplate(), Vec3(0, 5, 0), Quat::identity(), false, true, true);
    // The module is attached after the spawn, so the ASSERT below also shows that the car finds a
    // damage module added later among its children.
    Object* body = runtime->createObject("Damage");
    body->setParent(&car->object(), false);
    VEKO_Damage* damage = body->addComponent<VEKO_Damage>();
    ASSERT_EQ(car->Damage(), damage);

    VEKO::Repair();
    // Repair without an argument goes to the active player car, and none is registered yet. No
    // frame runs in this test, so repairNow is read just as each call left it.
    EXPECT_FALSE(damage->repairNow) << "no player car: nothing is asked";
    VEKO::Repair(car);
    EXPECT_TRUE(damage->repairNow);

    // Cleared so that the last check can only be met by the call that goes through the newly
    // registered player car.
    damage->repairNow = false;
    VEKO::RegisterPlayerVehicle(car);
    VEKO::Repair();
    EXPECT_TRUE(damage->repairNow);
}

// ---- settings choices --------------------------------------------------------------

TEST_F(VEKOTest, BehaviorPresetsAreFoundByNameIgnoringLetterCase) {
    const VEKO_Settings* loaded = VEKO_Settings::Instance();
    ASSERT_NE(loaded, nullptr);
    // Guards the indices used below: simulator is 0, arcade 1 and drift 2.
    ASSERT_GE(loaded->behaviorTypes.size(), 3u);
    EXPECT_EQ(VEKO::GetBehaviorIndexByName("drift"), 2);
    EXPECT_EQ(VEKO::GetBehaviorIndexByName("ARCADE"), 1);
    EXPECT_EQ(VEKO::GetBehaviorIndexByName(""), -1);
    // Only letter case is forgiven. The trailing space is not trimmed, so this name matches
    // nothing and gives -1.
    EXPECT_EQ(VEKO::GetBehaviorIndexByName("Drift "), -1);
    // Compares addresses: the preset returned is the element inside the loaded settings, not a
    // copy of it.
    EXPECT_EQ(VEKO::GetBehaviorByName("simulator"), &loaded->behaviorTypes[0]);
    EXPECT_EQ(VEKO::GetBehaviorByName("Rally"), nullptr);
}

TEST_F(VEKOTest, SetBehaviorByNameSelectsAndAnnouncesOrWarnsAndKeepsTheSelection) {
    int announced = 0;
    VEKO_Events::OnBehaviorChanged.subscribe(this, [&] { ++announced; });
    VEKO::SetBehavior(std::string("drift"));
    EXPECT_EQ(settings().behaviorSelectedIndex, 2);
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(log.contains(LogLevel::Info, "Behavior has been changed to 2"));

    // An unknown name must leave everything as it was: the index stays 2 from the call above and
    // the event count stays 1.
    VEKO::SetBehavior(std::string("Rally"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Behavior preset 'Rally' not found."));
    EXPECT_EQ(settings().behaviorSelectedIndex, 2);
    EXPECT_EQ(announced, 1);
}

TEST_F(VEKOTest, SetMobileControllerChangesTheCopyAndReportsTheChoice) {
    VEKO::SetMobileController(MobileController::Joystick);
    EXPECT_EQ(settings().mobileController, MobileController::Joystick);
    EXPECT_EQ(VEKO_Settings::Instance()->mobileController, MobileController::TouchScreen);
    EXPECT_TRUE(log.contains(LogLevel::Info, "Mobile Controller has been changed to Joystick"));
}

// ---- transport trigger ----------------------------------------------------------------

struct TriggerCase {
    const char* name;
    bool resetVelocity;
    bool resetRotation;
};
inline void PrintTo(const TriggerCase& row, std::ostream* os) { *os << row.name; }

class VEKOTriggerTest : public VEKOTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(VEKOTriggerTest, ACarRollingIntoTheVolumeIsMovedToTheTarget) {
    const TriggerCase& c = GetParam();
    ground();
    Object* target = runtime->createObject("Target");
    target->setPositionAndRotation(Vec3(100, 0.2f, -50), Quat::euler(0, 180, 0));
    Object* volume = runtime->createObject("Pad");
    // The volume is 2 m deep around z = 15, so it spans z = 14 to 16, straight ahead of a car that
    // starts at the origin facing +z.
    volume->setPosition(Vec3(0, 1, 15));
    auto* box = volume->addComponent<platform::BoxCollider>();
    box->size = Vec3(10, 3, 2);
    box->setTrigger(true);
    auto* pad = volume->addComponent<VEKO_TransportOnTrigger>();
    pad->transportToHere = target;
    pad->resetVelocity = c.resetVelocity;
    pad->resetRotation = c.resetRotation;

    VEKO_CarController* car = VEKO::SpawnVKO(carTemplate(), Vec3(0, 0.3f, 0), Quat::identity(), false, true, false);
    frames(25);                                  // on its wheels
    car->Rigid()->setVelocity(Vec3(0, 0, 10));   // rolling north into the pad
    // Driving keeps x near 0 and the target lies at x = 100, so passing 50 can only mean the
    // transport happened. At 10 m/s the 14 m to the volume take about 1.4 s, or 70 frames of 0.02
    // s; the limit of 150 ends the loop if the trigger never fires.
    for (int i = 0; i < 150 && car->transform().position().x < 50.0f; ++i) frames(1);

    const Vec3 p = car->transform().position();
    // Height is left out because the car settles on its suspension after the move.
    EXPECT_LT(Vec3::distance(Vec3(p.x, 0, p.z), Vec3(100, 0, -50)), 0.5f);
    EXPECT_LT(Quat::angle(car->transform().rotation(), c.resetRotation ? target->rotation() : Quat::identity()), 2.0f);
    // The car entered at about 10 m/s. A kept velocity must still exceed 5 after rolling losses,
    // and a reset one must be almost nothing, so the two outcomes cannot overlap.
    const float speed = car->Rigid()->velocity().magnitude();
    if (c.resetVelocity)
        EXPECT_LT(speed, 0.5f);
    else
        EXPECT_GT(speed, 5.0f);
}

// Each flag is off in one row while the other is on, so a mix-up of the two would fail.
INSTANTIATE_TEST_SUITE_P(Flags, VEKOTriggerTest,
                         ::testing::Values(TriggerCase{"ResetBoth", true, true},
                                           TriggerCase{"KeepHeading", true, false},
                                           TriggerCase{"KeepSpeed", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
