/*
 * Checks that car modules, add-ons, axles and lamps find their car and land in its slots or lists,
 * that modules reset when switched, and that the scene singleton finds or makes its one instance.
 * Most car tests build an inactive car with carRoot(), hang modules below it and then activate the
 * root, which runs registration over the finished tree; a few add parts to a live car instead.
 * Repeated cases are tables: each row holds functions that add a concrete module and inspect it
 * through a common base type, so one test body serves every row.
 */
#include "FrameworkTestSupport.h"

#include "AI/VEKO_AI.h"
#include "Base/VEKO_Singleton.h"
#include "Manager/VEKO_SceneManager.h"
#include "Others/VEKO_BodyTilt.h"
#include "Others/VEKO_TrailerAttacher.h"
#include "Vehicle/VEKO_AeroDynamics.h"
#include "Vehicle/VEKO_Audio.h"
#include "Vehicle/VEKO_Clutch.h"
#include "Vehicle/VEKO_Customizer.h"
#include "Vehicle/VEKO_Damage.h"
#include "Vehicle/VEKO_Differential.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Exhausts.h"
#include "Vehicle/VEKO_Exterior_Cameras.h"
#include "Vehicle/VEKO_FuelTank.h"
#include "Vehicle/VEKO_Gearbox.h"
#include "Vehicle/VEKO_Input.h"
#include "Vehicle/VEKO_Light.h"
#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_Limiter.h"
#include "Vehicle/VEKO_Lod.h"
#include "Vehicle/VEKO_Nos.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_Particles.h"
#include "Vehicle/VEKO_Recorder.h"
#include "Vehicle/VEKO_Stability.h"
#include "Vehicle/VEKO_Visual_Dashboard.h"
#include "Vehicle/VEKO_WheelBlur.h"

#include "platform/core/TypeRegistry.h"

#include <functional>
#include <string>

namespace {

using framework_test::FrameworkTest;
using platform::LogLevel;
using platform::Object;

// A lamp subclass: not exempt from the missing-car check.
class TestDerivedLight : public VEKO_Light {
    PLATFORM_COMPONENT(TestDerivedLight)
};

// ---- car slots --------------------------------------------------------------

// Each module sits two levels below the car, where the direct-child getters
// cannot see it: only registration can fill the slot.
struct SlotRow {
    // Becomes the test's name suffix through the generator at the end of the suite, so it must be
    // unique within the table and hold only letters, digits and underscores, or gtest rejects the
    // suite at start-up.
    const char* name;
    // Returns the module as its base class, so rows for unrelated module types fit in one table.
    std::function<VEKO_Component*(Object&)> add;
    // Reads the slot back as a plain component pointer, which the test compares with the pointer
    // that add returned; equality means the very same module, not just one of the right type.
    std::function<platform::Component*(VEKO_CarController&)> slot;
};
// Test listings show the row name rather than its bytes.
inline void PrintTo(const SlotRow& row, std::ostream* os) { *os << row.name; }

// T must be the module type the getter returns: it picks both the component to add and the slot to
// read. The getter belongs to VEKO_MainComponent and is called on the car controller, which
// inherits it.
template <class T>
SlotRow slotRow(const char* name, T* (VEKO_MainComponent::*getter)()) {
    return {name, [](Object& o) -> VEKO_Component* { return o.addComponent<T>(); },
            [getter](VEKO_CarController& car) -> platform::Component* { return (car.*getter)(); }};
}

class CarSlotTest : public FrameworkTest, public ::testing::WithParamInterface<SlotRow> {};

TEST_P(CarSlotTest, AModuleDeepInTheCarRegistersInItsSlot) {
    VEKO_CarController* car = carRoot();
    // Car, then Body, then Deep: the module is a grandchild of the car. Placed directly under the
    // car, it could be found by the getter's own lookup, and the test would pass without any
    // registration.
    Object* deep = child(*child(car->object(), "Body"), "Deep");
    VEKO_Component* module = GetParam().add(*deep);
    // Activation comes last because the car registers the modules that are already below it at its
    // creation step.
    car->object().setActive(true);

    EXPECT_EQ(GetParam().slot(*car), module);
    EXPECT_TRUE(module->enabled());
    EXPECT_EQ(module->CarController(), car);
    // Registration must succeed quietly: a filled slot with an error in the log still fails.
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

// A new car slot needs one row here, with the module type given explicitly and matching its
// getter.
INSTANTIATE_TEST_SUITE_P(
    Rows, CarSlotTest,
    ::testing::Values(slotRow<VEKO_Engine>("Engine", &VEKO_MainComponent::Engine),
                      slotRow<VEKO_Clutch>("Clutch", &VEKO_MainComponent::Clutch),
                      slotRow<VEKO_Gearbox>("Gearbox", &VEKO_MainComponent::Gearbox),
                      slotRow<VEKO_Axles>("Axles", &VEKO_MainComponent::AxleManager),
                      slotRow<VEKO_AeroDynamics>("AeroDynamics", &VEKO_MainComponent::AeroDynamics),
                      slotRow<VEKO_Audio>("Audio", &VEKO_MainComponent::Audio),
                      slotRow<VEKO_Input>("Input", &VEKO_MainComponent::Inputs),
                      slotRow<VEKO_Lights>("Lights", &VEKO_MainComponent::Lights),
                      slotRow<VEKO_Stability>("Stability", &VEKO_MainComponent::Stability),
                      slotRow<VEKO_Damage>("Damage", &VEKO_MainComponent::Damage),
                      slotRow<VEKO_Particles>("Particles", &VEKO_MainComponent::Particles),
                      slotRow<VEKO_Customizer>("Customizer", &VEKO_MainComponent::Customizer),
                      slotRow<VEKO_Lod>("Lod", &VEKO_MainComponent::LOD),
                      slotRow<VEKO_OtherAddons>("OtherAddons", &VEKO_MainComponent::OtherAddonsManager)),
    [](const auto& info) { return std::string(info.param.name); });

// ---- add-on registry slots ----------------------------------------------------

struct AddonRow {
    const char* name;
    std::function<VEKO_Component*(Object&)> add;
    // Reads from the car's add-on registry rather than from the car itself, so this can only be
    // called when a registry exists.
    std::function<platform::Component*(VEKO_OtherAddons&)> slot;
};
inline void PrintTo(const AddonRow& row, std::ostream* os) { *os << row.name; }

// The counterpart of slotRow for getters on VEKO_OtherAddons; T again names both the component
// added and the slot's type.
template <class T>
AddonRow addonRow(const char* name, T* (VEKO_OtherAddons::*getter)()) {
    return {name, [](Object& o) -> VEKO_Component* { return o.addComponent<T>(); },
            [getter](VEKO_OtherAddons& r) -> platform::Component* { return (r.*getter)(); }};
}

class AddonSlotTest : public FrameworkTest, public ::testing::WithParamInterface<AddonRow> {};

TEST_P(AddonSlotTest, AnAddOnRegistersInTheRegistrySlotOrSwitchesOffWithoutARegistry) {
    // Both passes share one runtime, and the first car with its registry is still there during the
    // second pass. The second add-on must therefore switch off even though another car in the
    // scene has a registry.
    for (const bool withRegistry : {true, false}) {
        SCOPED_TRACE(withRegistry ? "with registry" : "without registry");
        // Drops the first pass's messages so that the error count below belongs to the current
        // pass alone.
        log.clear();
        VEKO_CarController* car = carRoot();
        // Null in the second pass; it is dereferenced only in the branch where withRegistry is
        // true.
        VEKO_OtherAddons* registry =
            withRegistry ? child(car->object(), "OtherAddons")->addComponent<VEKO_OtherAddons>() : nullptr;
        // The add-on sits under Extras, outside the registry's own object, so it has to reach the
        // registry by way of the car.
        VEKO_Component* addon = GetParam().add(*child(*child(car->object(), "Extras"), "Deep"));
        car->object().setActive(true);

        if (withRegistry) {
            EXPECT_EQ(GetParam().slot(*registry), addon);
            EXPECT_TRUE(addon->enabled());
        } else {
            EXPECT_FALSE(addon->enabled());
        }
        EXPECT_EQ(log.count(LogLevel::Error), 0u); // silent either way
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AddonSlotTest,
    ::testing::Values(addonRow<VEKO_Recorder>("Recorder", &VEKO_OtherAddons::Recorder),
                      addonRow<VEKO_Exhausts>("Exhausts", &VEKO_OtherAddons::Exhausts),
                      addonRow<VEKO_Limiter>("Limiter", &VEKO_OtherAddons::Limiter),
                      addonRow<VEKO_Nos>("Nos", &VEKO_OtherAddons::Nos),
                      addonRow<VEKO_TrailerAttacher>("TrailerAttacher", &VEKO_OtherAddons::TrailAttacher),
                      addonRow<VEKO_Visual_Dashboard>("Dashboard", &VEKO_OtherAddons::Dashboard),
                      addonRow<VEKO_Exterior_Cameras>("ExteriorCameras", &VEKO_OtherAddons::ExteriorCameras),
                      addonRow<VEKO_AI>("AI", &VEKO_OtherAddons::AI),
                      addonRow<VEKO_WheelBlur>("WheelBlur", &VEKO_OtherAddons::WheelBlur),
                      addonRow<VEKO_FuelTank>("FuelTank", &VEKO_OtherAddons::FuelTank),
                      addonRow<VEKO_BodyTilt>("BodyTilt", &VEKO_OtherAddons::BodyTilt)),
    [](const auto& info) { return std::string(info.param.name); });

// ---- special rows -------------------------------------------------------------

TEST_F(FrameworkTest, DifferentialRegistrationRereadsTheCarsDifferentialList) {
    VEKO_CarController* car = carRoot();
    car->object().setActive(true);
    EXPECT_TRUE(car->Differentials().empty()); // an empty list is not read again by the getter

    // The car is already live, so the differential is created and registers as soon as it is
    // added. child() sets the parent before the component goes on, which is what lets it find the
    // car. The list was read as empty just above, so a size of 1 shows that registration refreshed
    // it.
    VEKO_Differential* spare = child(car->object(), "Spare")->addComponent<VEKO_Differential>();
    ASSERT_EQ(car->Differentials().size(), 1u);
    EXPECT_EQ(car->Differentials()[0].get(), spare);
}

TEST_F(FrameworkTest, AnAxleIsListedOnceHoweverOftenItRegisters) {
    VEKO_CarController* car = carRoot();
    Object* container = child(car->object(), "Axles");
    VEKO_Axles* axles = container->addComponent<VEKO_Axles>();
    VEKO_Axle* front = axle(*container, "Front", 1.4f);
    axle(*container, "Rear", -1.3f);
    car->object().setActive(true); // creation registers each axle twice (car, then module)
    ASSERT_EQ(axles->Axles().size(), 2u);

    // Repeats both steps by hand on an axle that is already listed. The count must stay at 2; a
    // list that appended without checking for duplicates would grow here.
    front->Initialize(car);
    front->Register(car, front);
    EXPECT_EQ(axles->Axles().size(), 2u);
}

TEST_F(FrameworkTest, AnAxleOnACarWithoutContainerSwitchesItselfOffSilently) {
    VEKO_CarController* car = carRoot();
    // The parent is named Axles but carries no VEKO_Axles component: the component makes the
    // container, not the object's name.
    VEKO_Axle* lone = axle(*child(car->object(), "Axles"), "Front", 1.4f);
    car->object().setActive(true);

    EXPECT_FALSE(lone->enabled());
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

TEST_F(FrameworkTest, LampsRegisterWithTheLightsModuleWhenTheCarHasOne) {
    VEKO_CarController* car = carRoot();
    VEKO_Lights* lights = child(car->object(), "Lights")->addComponent<VEKO_Lights>();
    // The lamp hangs under Body, not under the Lights object, so its place in the module's list
    // cannot come from being a child of it.
    VEKO_Light* lamp = child(*child(car->object(), "Body"), "HeadlightL")->addComponent<VEKO_Light>();
    car->object().setActive(true);

    // An ASSERT rather than an EXPECT, because the next line indexes the list and must not run
    // when it is empty.
    ASSERT_EQ(lights->lights.size(), 1u); // registered by both the car and the lamp, listed once
    EXPECT_EQ(lights->lights[0].get(), lamp);
}

// ---- modules without a car ------------------------------------------------------

TEST_F(FrameworkTest, AModuleOutsideAnyCarLogsAndSwitchesItselfOff) {
    // The object is active and has no parent, so the creation check runs, and fails, inside
    // addComponent itself.
    Object* orphan = runtime->createObject("Orphan");
    VEKO_Engine* engine = orphan->addComponent<VEKO_Engine>();

    EXPECT_FALSE(engine->enabled());
    // The message names the object, Orphan, and not the component type; the registration error in
    // the next test gives both.
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "Couldn't find VEKO_CarController in parent, this component named Orphan is disabled!"));
}

TEST_F(FrameworkTest, RegisteringAgainstNoCarLogsTheRegistrationErrorAndSwitchesOff) {
    Object* holder = runtime->createObject("Lamp");
    VEKO_Light* lamp = holder->addComponent<VEKO_Light>(); // exempt from the creation check
    ASSERT_TRUE(lamp->enabled());

    // Register has to accept a null car and answer with the log message and the switch-off. The
    // lamp was still enabled before this call, so the change comes from here and not from
    // creation.
    lamp->Register(nullptr, lamp);
    EXPECT_FALSE(lamp->enabled());
    EXPECT_TRUE(log.contains(LogLevel::Error, "This component named Lamp (VEKO_Light) is missing VEKO_CarController on "
                                              "parent. Be sure this component is a child object of the "
                                              "VEKO_CarController!"));
}

struct ExemptionRow {
    const char* name;
    std::function<VEKO_Component*(Object&)> add;
    // Also decides the expected log: true means no errors, false means exactly one.
    bool staysEnabled;
};
inline void PrintTo(const ExemptionRow& row, std::ostream* os) { *os << row.name; }

class CarlessExemptionTest : public FrameworkTest, public ::testing::WithParamInterface<ExemptionRow> {};

// The exemption goes by exact type, not by inheritance: VEKO_Light stays enabled without a car,
// while TestDerivedLight, which derives from it, is switched off with one error like an ordinary
// module.
TEST_P(CarlessExemptionTest, OnlyTheExactExemptTypesWorkWithoutACar) {
    VEKO_Component* module = GetParam().add(*runtime->createObject("Loose"));
    EXPECT_EQ(module->enabled(), GetParam().staysEnabled);
    EXPECT_EQ(log.count(LogLevel::Error), GetParam().staysEnabled ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CarlessExemptionTest,
    ::testing::Values(
        ExemptionRow{"Light", [](Object& o) -> VEKO_Component* { return o.addComponent<VEKO_Light>(); }, true},
        ExemptionRow{"TrailerAttacher",
                     [](Object& o) -> VEKO_Component* { return o.addComponent<VEKO_TrailerAttacher>(); }, true},
        ExemptionRow{"DerivedLight", [](Object& o) -> VEKO_Component* { return o.addComponent<TestDerivedLight>(); },
                     false},
        ExemptionRow{"Lights", [](Object& o) -> VEKO_Component* { return o.addComponent<VEKO_Lights>(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- reset on enable and disable ---------------------------------------------------

struct ResetRow {
    const char* name;
    std::function<VEKO_Component*(Object&)> add;
    // Must move every field that isReset looks at away from its reset value; a field left alone
    // would pass the check without any reset having happened.
    std::function<void(VEKO_Component&)> dirty;
    // True only when all the fields that dirty touched are back at their reset values.
    std::function<bool(VEKO_Component&)> isReset;
};
inline void PrintTo(const ResetRow& row, std::ostream* os) { *os << row.name; }

// Wraps typed lambdas so that they take the base class. T has to be spelled out, since it cannot
// be deduced from a lambda, and the reference dynamic_cast throws std::bad_cast if a row is ever
// handed another module type.
template <class T>
ResetRow resetRow(const char* name, std::function<void(T&)> dirty, std::function<bool(T&)> isReset) {
    return {name, [](Object& o) -> VEKO_Component* { return o.addComponent<T>(); },
            [dirty](VEKO_Component& c) { dirty(dynamic_cast<T&>(c)); },
            [isReset](VEKO_Component& c) { return isReset(dynamic_cast<T&>(c)); }};
}

class ResetTableTest : public FrameworkTest, public ::testing::WithParamInterface<ResetRow> {};

TEST_P(ResetTableTest, DisablingAndEnablingResetsTheModuleAndLeavesTheCarAlone) {
    VEKO_CarController* car = carRoot();
    // The Nos and Recorder rows are add-ons, which switch themselves off on a car without a
    // registry. With one present they start enabled, so the setEnabled(false) below is a real
    // change of state.
    child(car->object(), "OtherAddons")->addComponent<VEKO_OtherAddons>();
    VEKO_Component* module = GetParam().add(*child(car->object(), "Module"));
    car->object().setActive(true);
    // Marker values on the car itself, set after activation so that start-up cannot overwrite
    // them; they are compared at the end to show that a module's reset does not reach into its
    // car.
    car->throttleInput_P = 0.7f;
    car->engineRPM = 2500.0f;

    GetParam().dirty(*module);
    module->setEnabled(false);
    EXPECT_TRUE(GetParam().isReset(*module)) << "after disabling";

    // Dirtied again while disabled, so that enabling has to do its own reset. Without this the
    // second check would pass on what disabling had already cleaned up.
    GetParam().dirty(*module);
    module->setEnabled(true);
    EXPECT_TRUE(GetParam().isReset(*module)) << "after enabling";

    EXPECT_FLOAT_EQ(car->throttleInput_P, 0.7f);
    EXPECT_FLOAT_EQ(car->engineRPM, 2500.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ResetTableTest,
    ::testing::Values(
        resetRow<VEKO_Clutch>(
            "Clutch", [](VEKO_Clutch& c) {
                // The clutch input resets to 1 and not to 0, so both 0.2 and a blanket zeroing
                // would fail the check.
                c.clutchInput = 0.2f;
                c.receivedTorqueAsNM = 90.0f;
            },
            [](VEKO_Clutch& c) { return c.clutchInput == 1.0f && c.receivedTorqueAsNM == 0.0f; }),
        resetRow<VEKO_Differential>(
            "Differential", [](VEKO_Differential& d) {
                d.receivedTorqueAsNM = 120.0f;
                d.outputLeft = 40.0f;
            },
            [](VEKO_Differential& d) { return d.receivedTorqueAsNM == 0.0f && d.outputLeft == 0.0f; }),
        resetRow<VEKO_Input>(
            "Input", [](VEKO_Input& i) {
                i.throttleInput = 1.0f;
                i.steerInput = -0.5f;
                i.nosInput = 1.0f;
            },
            [](VEKO_Input& i) { return i.throttleInput == 0.0f && i.steerInput == 0.0f && i.nosInput == 0.0f; }),
        resetRow<VEKO_Nos>("Nos", [](VEKO_Nos& n) { n.nosInUse = true; }, [](VEKO_Nos& n) { return !n.nosInUse; }),
        resetRow<VEKO_Recorder>("Recorder", [](VEKO_Recorder& r) { r.mode = VEKO_Recorder::RecorderMode::Record; },
                                [](VEKO_Recorder& r) { return r.mode == VEKO_Recorder::RecorderMode::Neutral; })),
    [](const auto& info) { return std::string(info.param.name); });

// ---- scene singleton ------------------------------------------------------------

TEST_F(FrameworkTest, SingletonCreatesExactlyOneObjectNamedAfterTheType) {
    VEKO_SceneManager* first = VEKO_Singleton<VEKO_SceneManager>::Instance();
    VEKO_SceneManager* second = VEKO_Singleton<VEKO_SceneManager>::Instance();

    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // The object is made on demand by the first Instance() call, so its name comes from the
    // singleton and not from the test.
    EXPECT_EQ(first->object().name(), "VEKO_SceneManager");
    EXPECT_EQ(runtime->findAllOfType<VEKO_SceneManager>(true).size(), 1u);
}

TEST_F(FrameworkTest, SingletonFindsAnInstanceAlreadyInTheScene) {
    // The host object's name differs from the type's name, so the existing instance has to be
    // found by component type.
    VEKO_SceneManager* placed = runtime->createObject("Managers")->addComponent<VEKO_SceneManager>();

    EXPECT_EQ(VEKO_Singleton<VEKO_SceneManager>::Instance(), placed);
    EXPECT_EQ(runtime->findAllOfType<VEKO_SceneManager>(true).size(), 1u);
}

// A singleton whose creation step asks for its own instance.
class SelfAskingSingleton : public VEKO_Singleton<SelfAskingSingleton> {
    PLATFORM_COMPONENT(SelfAskingSingleton)
public:
    // Runs while the outer Instance() call is still in progress, so the inner call re-enters it on
    // the same thread.
    void onCreate() override { seenAtCreation = Instance(); }
    SelfAskingSingleton* seenAtCreation = nullptr;
};

TEST_F(FrameworkTest, SingletonCreationMayAskForTheInstanceAgain) {
    SelfAskingSingleton* made = VEKO_Singleton<SelfAskingSingleton>::Instance(); // would deadlock on a plain lock
    ASSERT_NE(made, nullptr);
    // The inner call must already see the object being made: neither null nor a second instance,
    // which the count below would reveal.
    EXPECT_EQ(made->seenAtCreation, made);
    EXPECT_EQ(runtime->findAllOfType<SelfAskingSingleton>(true).size(), 1u);
}

// A type of its own with no behaviour, so the only instances are the ones the next test makes.
class PlainSingleton : public VEKO_Singleton<PlainSingleton> {
    PLATFORM_COMPONENT(PlainSingleton)
};

// Existing() follows the instances as they come and go without a search of
// the scene, and still picks what such a search would: an instance on an
// active object, the first in scene order, a disabled one as well.
TEST_F(FrameworkTest, ExistingFollowsInstancesAsTheyAreActivatedDisabledAndDestroyed) {
    using S = VEKO_Singleton<PlainSingleton>;
    Object* holder = runtime->createObject("Holder");
    EXPECT_EQ(S::Existing(), nullptr);
    EXPECT_TRUE(runtime->findAllOfType<PlainSingleton>(true).empty()) << "Existing never creates one";

    Object* parent = runtime->createObject("Parent");
    // Switched off before the component is added, so the instance starts out below an inactive
    // parent.
    parent->setActive(false);
    Object* below = child(*parent, "Below");
    PlainSingleton* hidden = below->addComponent<PlainSingleton>();
    EXPECT_EQ(S::Existing(), nullptr) << "its parent is inactive";
    // Only the parent changes here; the singleton's own object and component are not touched, yet
    // Existing() must notice.
    parent->setActive(true);
    EXPECT_EQ(S::Existing(), hidden);

    runtime->destroy(parent);
    // Lets the destroy take effect before the check; destroyImmediate further down needs no tick.
    runtime->tick(0.02f);
    EXPECT_EQ(S::Existing(), nullptr) << "destroyed with its parent";

    // Made second but first in scene order: the holder is the older root.
    Object* later = runtime->createObject("Later");
    later->addComponent<PlainSingleton>();
    PlainSingleton* first = holder->addComponent<PlainSingleton>();
    // Disabling the component, unlike deactivating its object, must not hide it: it still wins
    // over the enabled instance on Later because its object comes first in scene order.
    first->setEnabled(false);
    EXPECT_EQ(S::Existing(), first);
    EXPECT_EQ(S::Instance(), first);
    EXPECT_EQ(runtime->findAllOfType<PlainSingleton>(true).size(), 2u) << "Instance found one, made none";

    runtime->destroyImmediate(holder);
    // With the first instance gone, the answer must move on to the survivor rather than stay null
    // or point at the destroyed one.
    EXPECT_EQ(S::Existing(), later->getComponent<PlainSingleton>());
}

// ---- axle groups and front/rear --------------------------------------------------

struct AxleLayout {
    const char* name;
    std::vector<float> z;  // local z of each axle's wheels, in container order
    int front;             // index of the expected front axle, -1 for none
    // Index of the expected rear axle, with the same -1 for none.
    int rear;
};
inline void PrintTo(const AxleLayout& row, std::ostream* os) { *os << row.name; }

class AxleGetterTest : public FrameworkTest, public ::testing::WithParamInterface<AxleLayout> {};

TEST_P(AxleGetterTest, FrontAndRearFollowTheLeftWheelsLocalZ) {
    VEKO_CarController* car = carRoot();
    Object* container = child(car->object(), "Axles");
    container->addComponent<VEKO_Axles>();
    // Filled in creation order, so an index in the row names the same axle here as in its z list.
    std::vector<VEKO_Axle*> axles;
    for (size_t i = 0; i < GetParam().z.size(); ++i)
        axles.push_back(axle(*container, "Axle" + std::to_string(i), GetParam().z[i]));
    car->object().setActive(true);

    // Turns a row's index into a pointer, and -1 into the null that the getters return when there
    // is no such axle.
    auto expected = [&](int index) { return index < 0 ? nullptr : axles[static_cast<size_t>(index)]; };
    EXPECT_EQ(car->FrontAxle(), expected(GetParam().front));
    EXPECT_EQ(car->RearAxle(), expected(GetParam().rear));
}

// The largest z is the front and the smallest the rear, whatever the container order: RearFirst
// has -1.3 then 1.4, so the front is index 1 and the rear index 0. In ThreeAxles the middle one,
// -1.0, is neither. A single axle gives no front or rear, and on a tie, as in EqualZ, the later
// axle is expected for both.
INSTANTIATE_TEST_SUITE_P(Layouts, AxleGetterTest,
                         ::testing::Values(AxleLayout{"OneAxle", {1.4f}, -1, -1},
                                           AxleLayout{"FrontFirst", {1.4f, -1.3f}, 0, 1},
                                           AxleLayout{"RearFirst", {-1.3f, 1.4f}, 1, 0},
                                           AxleLayout{"EqualZ", {0.0f, 0.0f}, 1, 1},
                                           AxleLayout{"ThreeAxles", {1.4f, -1.0f, -2.2f}, 0, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameworkTest, AxleGroupsFollowTheFlagsInContainerOrder) {
    VEKO_CarController* car = carRoot();
    Object* container = child(car->object(), "Axles");
    container->addComponent<VEKO_Axles>();
    VEKO_Axle* only = axle(*container, "Only", 0.0f);
    only->isPower = true;
    car->object().setActive(true);

    // One axle alone is never the front axle, yet it still shows up in the powered group: the
    // groups depend on the flags, not on position.
    EXPECT_EQ(car->FrontAxle(), nullptr);
    ASSERT_EQ(car->PoweredAxles().size(), 1u);
    EXPECT_EQ(car->PoweredAxles()[0], only);
    EXPECT_TRUE(car->SteeredAxles().empty());

    only->isSteer = true; // recomputed on every read
    EXPECT_EQ(car->SteeredAxles().size(), 1u);
}

// ---- other getters --------------------------------------------------------------

TEST_F(FrameworkTest, AnInactiveDifferentialIsListedButNotActive) {
    VEKO_CarController* car = carRoot();
    Object* container = child(car->object(), "Axles");
    container->addComponent<VEKO_Axles>();
    VEKO_Axle* rear = axle(*container, "Rear", -1.3f);
    VEKO_Differential* used = child(car->object(), "Differential")->addComponent<VEKO_Differential>();
    VEKO_Differential* spare = child(car->object(), "Spare")->addComponent<VEKO_Differential>();
    VEKO_Differential* unwired = child(car->object(), "Unwired")->addComponent<VEKO_Differential>();
    used->connectedAxle = rear;
    spare->connectedAxle = rear;
    // Wired to an axle but on an inactive object, while unwired is the reverse: active, with no
    // axle. Each fails one condition, so of the three listed only used counts as active.
    spare->object().setActive(false);
    car->object().setActive(true);

    EXPECT_EQ(car->Differentials().size(), 3u);
    EXPECT_EQ(car->ActiveDifferentials(), 1);
    (void)unwired;
}

TEST_F(FrameworkTest, ADestroyedModuleIsLookedUpAgainAmongTheDirectChildren) {
    VEKO_CarController* car = carRoot();
    Object* first = child(car->object(), "Engine");
    first->addComponent<VEKO_Engine>();
    car->object().setActive(true);
    ASSERT_NE(car->Engine(), nullptr);

    // The slot was filled before this. The getter must notice that its module is gone and, finding
    // no other engine among the direct children, return null instead of a stale pointer.
    runtime->destroyImmediate(first);
    EXPECT_EQ(car->Engine(), nullptr);
    // Placed directly under the car, within reach of the direct-child lookup, which does not see
    // deeper objects.
    VEKO_Engine* replacement = child(car->object(), "NewEngine")->addComponent<VEKO_Engine>();
    EXPECT_EQ(car->Engine(), replacement);
}

TEST_F(FrameworkTest, TheCentreMarkerIsMadeOnceAndMovesWithTheCar) {
    VEKO_CarController* car = carRoot();
    car->object().setActive(true);

    // Called twice with the results ignored: a getter that made a new marker on each call would
    // leave two children of that name.
    car->CenterPosition();
    car->CenterPosition();
    size_t markers = 0;
    for (size_t i = 0; i < car->object().childCount(); ++i)
        if (car->object().child(i)->name() == "_CenterPosition") ++markers;
    EXPECT_EQ(markers, 1u);

    car->object().setPosition({10.0f, 0.0f, 0.0f});
    // The marker already existed when the car moved, so an x near 10 shows that the position is
    // read afresh and not kept from the earlier calls.
    EXPECT_NEAR(car->CenterPosition().x, 10.0f, 1e-4f);
}

} // namespace
