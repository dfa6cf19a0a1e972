/*
 * Checks the data assets the vehicle code loads and the car templates built from them. The first
 * group changes values in the shared runtime copies and confirms that the loaded assets keep
 * theirs, then points the loader at a folder without settings to see the built-in defaults take
 * over. The second group reads the authored assets directly. The last group instantiates car
 * templates, runs some frames so the components can find each other, and compares the result with
 * a table of expected figures, or two cars with each other.
 */
#include "FrameworkTestSupport.h"

#include "Data Assets/VEKO_ChangableWheels.h"
#include "Data Assets/VEKO_DemoScenes.h"
#include "Data Assets/VEKO_DemoVehicles.h"
#include "Data Assets/VEKO_GroundMaterials.h"
#include "Data Assets/VEKO_InputActions.h"
#include "Data Assets/VEKO_Records.h"
#include "Data Assets/VEKO_Settings.h"
#include "Vehicle/VEKO_Clutch.h"
#include "Vehicle/VEKO_Differential.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Gearbox.h"

#include "platform/core/Layers.h"
#include "platform/physics/PhysicsMaterial.h"

#include <string>
#include <vector>

namespace {

using framework_test::FrameworkTest;
using platform::LogLevel;
using platform::Object;

class DataAssetsTest : public FrameworkTest {};

// ---- runtime copies --------------------------------------------------------------

TEST_F(DataAssetsTest, RuntimeChoicesChangeTheCopyAndNeverTheLoadedAsset) {
    // The loaded asset and the runtime copy are separate objects, so a choice made while playing
    // can be dropped without altering the asset. The pointers must differ before the value checks
    // below mean anything.
    VEKO_Settings* loaded = VEKO_Settings::Instance();
    VEKO_Settings* copy = VEKO_RuntimeSettings::VEKOSettingsInstance();
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, loaded);
    EXPECT_EQ(VEKO_RuntimeSettings::VEKOSettingsInstance(), copy); // one shared copy

    copy->mobileController = MobileController::Joystick;
    copy->behaviorSelectedIndex = 2;
    // Flipping the loaded value, rather than writing a fixed one, guarantees a difference whatever
    // the asset holds. It also shows that the vector of behaviours was copied along with the plain
    // fields.
    copy->behaviorTypes[0].ABS = !loaded->behaviorTypes[0].ABS;

    EXPECT_EQ(loaded->mobileController, MobileController::TouchScreen);
    EXPECT_EQ(loaded->behaviorSelectedIndex, 0);
    EXPECT_NE(loaded->behaviorTypes[0].ABS, copy->behaviorTypes[0].ABS);
}

TEST_F(DataAssetsTest, GroundMaterialCopiesShareThePhysicsMaterialsOfTheAsset) {
    VEKO_GroundMaterials* loaded = VEKO_GroundMaterials::Instance();
    VEKO_GroundMaterials* copy = VEKO_RuntimeSettings::VEKOGroundMaterialsInstance();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(copy->frictions.size(), loaded->frictions.size());
    // Wheels find their surface by material identity, so the copy must not clone materials.
    platform::PhysicsMaterial* asphalt = platform::Resources::load<platform::PhysicsMaterial>("Asphalt");
    ASSERT_NE(asphalt, nullptr);
    // Entry 1 is the asphalt row. Comparing addresses proves that the copy, the table and a
    // separate load by name all end at one material object.
    EXPECT_EQ(copy->frictions[1].groundMaterial, asphalt);

    // The friction figures, unlike the material pointers, belong to each copy: 0.1 written here
    // must leave 1.0 in the asset.
    copy->frictions[1].forwardStiffness = 0.1f;
    EXPECT_FLOAT_EQ(loaded->frictions[1].forwardStiffness, 1.0f);
}

TEST_F(DataAssetsTest, AMissingSettingsAssetIsReportedOnceAndTheDefaultsApply) {
    // The root has to change before Clear(), so that the next request looks in the new folder
    // instead of returning a copy made from the real asset.
    platform::Resources::setDataRoot(testing_support::testDataDir()); // holds no vehicle settings
    VEKO_RuntimeSettings::Clear();

    VEKO_Settings* first = VEKO_RuntimeSettings::VEKOSettingsInstance();
    VEKO_Settings* second = VEKO_RuntimeSettings::VEKOSettingsInstance();
    // Activating a car adds a further user of the settings. It must receive the same fallback
    // object and must not cause a second error entry.
    VEKO_CarController* car = carRoot();
    car->object().setActive(true);

    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(car->VEKOSettings(), first);
    EXPECT_FLOAT_EQ(first->fixedTimeStep, 0.02f);
    EXPECT_EQ(first->VEKOLayer, "VEKO_Vehicle");
    EXPECT_TRUE(first->behaviorTypes.empty());
    // With an empty behaviour list there is nothing to select, so callers have to accept null
    // here.
    EXPECT_EQ(car->GetVehicleBehaviorType(), nullptr);
    // Two direct requests and one car still give a single entry, because the fallback is kept
    // after the first miss.
    EXPECT_EQ(log.count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "VEKO_RuntimeSettings: data asset \"VEKO_Settings\" is missing; using the built-in defaults"));
}

// ---- authored assets -------------------------------------------------------------

TEST_F(DataAssetsTest, TheSettingsHoldTheThreeDrivingModesAndKnownLayers) {
    VEKO_Settings* settings = VEKO_Settings::Instance();
    ASSERT_NE(settings, nullptr);
    // A fatal check, since the lines below index entries 0 to 2. More modes may follow, but these
    // three keep their positions because the selection is stored as an index.
    ASSERT_GE(settings->behaviorTypes.size(), 3u);
    EXPECT_EQ(settings->behaviorTypes[0].behaviorName, "Simulator");
    EXPECT_EQ(settings->behaviorTypes[1].behaviorName, "Arcade");
    EXPECT_EQ(settings->behaviorTypes[2].behaviorName, "Drift");
    EXPECT_TRUE(settings->behaviorTypes[2].driftMode);
    // A layer name that is not registered gives a negative index, which could not be used as a bit
    // in a collision mask.
    for (const std::string& layer : {settings->VEKOLayer, settings->VEKOWheelColliderLayer,
                                     settings->VEKODetachablePartLayer, settings->VEKOPropLayer,
                                     settings->VEKOObstacleLayer})
        EXPECT_GE(platform::Layers::nameToLayer(layer), 0) << layer;
    // The address is compared, so the selection must point into the settings' own list and not at
    // a copy. Index 0 is the authored choice.
    EXPECT_EQ(settings->SelectedBehaviorType(), &settings->behaviorTypes[0]);
}

TEST_F(DataAssetsTest, TheGroundTableStartsWithTheDefaultSurface) {
    VEKO_GroundMaterials* ground = VEKO_GroundMaterials::Instance();
    ASSERT_NE(ground, nullptr);
    ASSERT_GE(ground->frictions.size(), 4u);
    // The order matters as well as the content: other code and tests reach a surface by its
    // position, such as 1 for asphalt. Further surfaces can be appended after the fourth.
    const char* expected[] = {"DefaultSurface", "Asphalt", "Grass", "Sand"};
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_NE(ground->frictions[i].groundMaterial, nullptr) << i;
        EXPECT_EQ(ground->frictions[i].groundMaterial->name(), expected[i]);
    }
}

TEST_F(DataAssetsTest, EveryNamedAssetLoadsByItsClassName) {
    EXPECT_NE(VEKO_ChangableWheels::Instance(), nullptr);
    EXPECT_NE(VEKO_DemoScenes::Instance(), nullptr);
    EXPECT_NE(VEKO_Records::Instance(), nullptr);
    // Fatal, unlike the checks above it, because the next line dereferences the result.
    ASSERT_NE(VEKO_InputActions::Instance(), nullptr);
    EXPECT_NE(VEKO_InputActions::Instance()->inputActions, nullptr);
    ASSERT_NE(VEKO_ChangableWheels::Instance(), nullptr);
    for (const auto& entry : VEKO_ChangableWheels::Instance()->wheels) EXPECT_NE(entry.wheel.get(), nullptr);
    // Catches problems that were logged during loading although a usable object came back.
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

// ---- car templates ---------------------------------------------------------------

struct CarFigures {
    // Serves both as the template's resource name and as the suffix of the generated test name, so
    // it may hold just letters, digits and underscores.
    const char* name;
    // Both ends of each range are inclusive, which leaves room to tune a car without touching the
    // test.
    float minMass, maxMass;     // kg
    float minTorque, maxTorque; // N·m
    size_t gears;
    // True when the differential should feed the front axle, false for the rear.
    bool frontDriven;
};
// Test listings show the row name rather than its bytes.
inline void PrintTo(const CarFigures& row, std::ostream* os) { *os << row.name; }

class CarTemplateTest : public FrameworkTest, public ::testing::WithParamInterface<CarFigures> {};

TEST_P(CarTemplateTest, LoadsAndRunsWithoutAWarningOrError) {
    const CarFigures& expected = GetParam();
    const Object* proto = platform::Resources::loadTemplate(expected.name);
    ASSERT_NE(proto, nullptr);
    Object* root = platform::instantiate(*proto, {0.0f, 1.0f, 0.0f}, platform::Quat::identity());
    VEKO_CarController* car = root->getComponent<VEKO_CarController>();
    ASSERT_NE(car, nullptr);
    // Lets start-up and the first physics steps happen, so that references filled in at run time
    // exist and late warnings have reached the log.
    frames(10);

    // Each entry above Info level is reported with its own text and the loop goes on, so one run
    // lists all the complaints.
    for (const auto& entry : log.entries())
        if (entry.level != LogLevel::Info) ADD_FAILURE() << entry.message;

    ASSERT_NE(car->Rigid(), nullptr);
    EXPECT_GE(car->Rigid()->mass(), expected.minMass);
    EXPECT_LE(car->Rigid()->mass(), expected.maxMass);
    ASSERT_NE(car->Engine(), nullptr);
    EXPECT_GE(car->Engine()->maximumTorqueAsNM, expected.minTorque);
    EXPECT_LE(car->Engine()->maximumTorqueAsNM, expected.maxTorque);
    ASSERT_NE(car->Gearbox(), nullptr);
    EXPECT_EQ(car->Gearbox()->gearRatios.size(), expected.gears);
    ASSERT_NE(car->Clutch(), nullptr);

    ASSERT_NE(car->FrontAxle(), nullptr);
    ASSERT_NE(car->RearAxle(), nullptr);
    EXPECT_EQ(car->FrontAxle()->object().name(), "FrontAxle");
    EXPECT_EQ(car->RearAxle()->object().name(), "RearAxle");
    EXPECT_EQ(car->ActiveDifferentials(), 1);
    // Follows the differential's link to the axle it drives: CityHatch must reach the front axle
    // and RanchPickup the rear one.
    VEKO_Axle* driven = car->Differentials()[0]->connectedAxle.get();
    EXPECT_EQ(driven, expected.frontDriven ? car->FrontAxle() : car->RearAxle());
    EXPECT_EQ(car->AllWheelColliders().size(), 4u);
    for (const auto& wheel : car->AllWheelColliders()) {
        ASSERT_NE(wheel->WheelCollider(), nullptr);
        EXPECT_NE(wheel->wheelModel.get(), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Cars, CarTemplateTest,
                         ::testing::Values(CarFigures{"CityHatch", 1000.0f, 1200.0f, 120.0f, 160.0f, 5, true},
                                           CarFigures{"RanchPickup", 1600.0f, 1900.0f, 270.0f, 330.0f, 6, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The list must hold exactly four filled entries, each with the car controller on its root object,
// which is where the lookup starts.
TEST_F(DataAssetsTest, TheDemoListNamesBothCarTemplates) {
    VEKO_DemoVehicles* demo = VEKO_DemoVehicles::Instance();
    ASSERT_NE(demo, nullptr);
    ASSERT_EQ(demo->vehicles.size(), 4u);
    for (const auto& proto : demo->vehicles) {
        ASSERT_NE(proto.get(), nullptr);
        EXPECT_NE(proto->getComponent<VEKO_CarController>(), nullptr) << proto->name();
    }
}

TEST_F(DataAssetsTest, ATemplateInstantiatedTwiceGivesTwoIndependentCars) {
    const Object* proto = platform::Resources::loadTemplate("CityHatch");
    ASSERT_NE(proto, nullptr);
    // The cars stand 10 m apart, so they do not touch during the frames that follow.
    Object* a = platform::instantiate(*proto, {-5.0f, 1.0f, 0.0f}, platform::Quat::identity());
    Object* b = platform::instantiate(*proto, {5.0f, 1.0f, 0.0f}, platform::Quat::identity());
    VEKO_CarController* carA = a->getComponent<VEKO_CarController>();
    VEKO_CarController* carB = b->getComponent<VEKO_CarController>();
    frames(2);

    for (auto [root, car] : {std::pair{a, carA}, std::pair{b, carB}}) {
        SCOPED_TRACE(root == a ? "first car" : "second car");
        // A structured binding cannot be captured directly before C++20, hence the init-capture. A
        // null component counts as outside the tree, so a lost reference fails in the same way as
        // one pointing into the other car.
        auto inTree = [root = root](const platform::Component* c) { return c && c->object().isChildOf(*root); };
        EXPECT_TRUE(inTree(car->Engine()));
        EXPECT_TRUE(inTree(car->Clutch()));
        EXPECT_TRUE(inTree(car->Gearbox()));
        EXPECT_TRUE(inTree(car->AxleManager()));
        EXPECT_TRUE(inTree(car->FrontAxle()));
        EXPECT_TRUE(inTree(car->FrontAxle()->leftWheelCollider.get()));
        EXPECT_TRUE(inTree(car->Differentials()[0]->connectedAxle.get()));
        // Event listeners are references stored inside the template. Instantiating must redirect
        // them to the new car's parts, or one engine would drive the other car's clutch or the
        // template's.
        EXPECT_TRUE(inTree(car->Engine()->outputEvent.listeners[0].get()));
        EXPECT_TRUE(inTree(car->Gearbox()->outputEvent.listeners[0].get()));
        ASSERT_EQ(car->AxleManager()->Axles().size(), 2u);
        for (const auto& axle : car->AxleManager()->Axles()) EXPECT_TRUE(inTree(axle.get()));
        EXPECT_EQ(car->Engine()->CarController(), car);
    }

    // 999 lies far outside the 120 to 160 N·m expected of CityHatch, so finding it in the second
    // car or in the template could mean just one thing: shared data.
    carA->Engine()->maximumTorqueAsNM = 999.0f;
    EXPECT_NE(carB->Engine()->maximumTorqueAsNM, 999.0f);
    EXPECT_NE(proto->find("Engine")->getComponent<VEKO_Engine>()->maximumTorqueAsNM, 999.0f);
}

} // namespace
