// The input manager: the singleton, the shared record and its override, and
// the driving events with their raisers.

#include "TestRuntime.h"

#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Inputs/VEKO_InputManager.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using TransmissionType = VEKO_Gearbox::TransmissionType;
using DNRPGear = VEKO_Gearbox::SemiAutomaticDNRPGear;
using platform::LogLevel;

class InputManagerTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        VEKO_InputManager::ResetEvents();
        VEKO_RuntimeSettings::Clear();
    }
    void TearDown() override {
        VEKO_InputManager::ResetEvents();
        VEKO_RuntimeSettings::Clear();
        RuntimeTest::TearDown();
    }
};

TEST_F(InputManagerTest, InstanceIsCreatedOnceAndKeptAcrossLoads) {
    VEKO_InputManager* first = VEKO_InputManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->object().name(), "VEKO_InputManager");
    EXPECT_EQ(VEKO_InputManager::Instance(), first);
    EXPECT_EQ(runtime->findAllOfType<VEKO_InputManager>(true).size(), 1u);
    EXPECT_EQ(first->object().scene(), &runtime->persistentScene());

    runtime->resetActiveScene("Next", 1);
    EXPECT_EQ(VEKO_InputManager::Instance(), first);
    ASSERT_NE(first->GetInputs(), nullptr);
}

TEST_F(InputManagerTest, ManagerAlreadyInTheSceneBecomesTheInstance) {
    platform::Object* holder = runtime->createObject("Inputs");
    auto* placed = holder->addComponent<VEKO_InputManager>();
    EXPECT_EQ(VEKO_InputManager::Instance(), placed);
    EXPECT_EQ(holder->scene(), &runtime->persistentScene());

    // A second one is not the singleton and is not kept.
    platform::Object* other = runtime->createObject("MoreInputs");
    other->addComponent<VEKO_InputManager>();
    EXPECT_EQ(VEKO_InputManager::Instance(), placed);
    EXPECT_EQ(other->scene(), &runtime->activeScene());
}

TEST_F(InputManagerTest, RecordWrittenByCodeSurvivesTheFrame) {
    VEKO_InputManager& manager = *VEKO_InputManager::Instance();
    const VEKO_InputsPtr record = manager.GetInputs();
    record->throttleInput = 0.7f;
    record->mouseInput = {2, -1};
    frames(3);
    EXPECT_EQ(manager.GetInputs(), record);
    EXPECT_FLOAT_EQ(manager.GetInputs()->throttleInput, 0.7f);
    EXPECT_EQ(manager.GetInputs()->mouseInput, platform::Vec2(2, -1));
}

TEST_F(InputManagerTest, MissingRecordIsReplacedByAZeroedOne) {
    VEKO_InputManager& manager = *VEKO_InputManager::Instance();
    manager.inputs.reset();
    frames(1);
    ASSERT_NE(manager.GetInputs(), nullptr);
    EXPECT_EQ(manager.GetInputs()->throttleInput, 0.0f);
}

TEST_F(InputManagerTest, OverrideTakesTheGivenRecordUntilDisabled) {
    VEKO_InputManager& manager = *VEKO_InputManager::Instance();
    auto mine = std::make_shared<VEKO_Inputs>(0.4f, 0, 0.1f, 0, 0, 0, platform::Vec2{});
    manager.OverrideInputs(mine);
    EXPECT_TRUE(manager.overrideInputs);
    frames(2);
    EXPECT_EQ(manager.GetInputs(), mine);
    EXPECT_FLOAT_EQ(mine->throttleInput, 0.4f);

    manager.DisableOverrideInputs();
    EXPECT_FALSE(manager.overrideInputs);
    frames(1);
    EXPECT_EQ(manager.GetInputs(), mine); // refreshed in place from now on
}

TEST_F(InputManagerTest, OverrideWithNullIsRefused) {
    VEKO_InputManager& manager = *VEKO_InputManager::Instance();
    const VEKO_InputsPtr before = manager.GetInputs();
    manager.OverrideInputs(nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Cannot override inputs with null value"));
    EXPECT_EQ(manager.GetInputs(), before);
    EXPECT_FALSE(manager.overrideInputs);
}

TEST(VEKOInputsRecord, ConstructorsAndClear) {
    VEKO_Inputs empty;
    EXPECT_EQ(empty.throttleInput, 0.0f);
    EXPECT_EQ(empty.mouseInput, platform::Vec2::zero());

    VEKO_Inputs full(0.1f, 0.2f, -0.3f, 0.4f, 0.5f, 0.6f, {7, 8});
    EXPECT_FLOAT_EQ(full.throttleInput, 0.1f);
    EXPECT_FLOAT_EQ(full.brakeInput, 0.2f);
    EXPECT_FLOAT_EQ(full.steerInput, -0.3f);
    EXPECT_FLOAT_EQ(full.handbrakeInput, 0.4f);
    EXPECT_FLOAT_EQ(full.clutchInput, 0.5f);
    EXPECT_FLOAT_EQ(full.nosInput, 0.6f);
    EXPECT_EQ(full.mouseInput, platform::Vec2(7, 8));

    full.Clear();
    for (float v : {full.throttleInput, full.brakeInput, full.steerInput, full.handbrakeInput, full.clutchInput,
                    full.nosInput})
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(full.mouseInput, platform::Vec2::zero());
}

// ---- events and raisers -------------------------------------------------------------

// Every raiser (all events but OnGearShiftedTo have one) raises its own
// event, with its payload, once per call, and only while someone listens.
TEST_F(InputManagerTest, RaisersRaiseTheirEventOnlyForSubscribers) {
    using M = VEKO_InputManager;
    struct Case {
        const char* name;
        std::function<void(int&)> listen;      // counts the raises it hears
        std::function<void(M&)> raise;
        std::function<void()> stopListening;
    };
    int owner = 0; // subscription owner
    auto plain = [&](platform::Event<>& event, void (M::*raiser)(), const char* name) {
        return Case{name, [&event, &owner](int& count) { event.subscribe(&owner, [&count] { ++count; }); },
                    [raiser](M& m) { (m.*raiser)(); }, [&event, &owner] { event.unsubscribe(&owner); }};
    };
    std::vector<Case> cases = {
        plain(M::OnGearShiftedUp, &M::GearShiftUp, "GearShiftUp"),
        plain(M::OnGearShiftedDown, &M::GearShiftDown, "GearShiftDown"),
        plain(M::OnGearShiftedToN, &M::GearShiftToN, "GearShiftToN"),
        plain(M::OnChangedCamera, &M::ChangeCamera, "ChangeCamera"),
        plain(M::OnPressedLowBeamLights, &M::LowBeamHeadlights, "LowBeamHeadlights"),
        plain(M::OnPressedHighBeamLights, &M::HighBeamHeadlights, "HighBeamHeadlights"),
        plain(M::OnPressedLeftIndicatorLights, &M::IndicatorLeftlights, "IndicatorLeftlights"),
        plain(M::OnPressedRightIndicatorLights, &M::IndicatorRightlights, "IndicatorRightlights"),
        plain(M::OnPressedIndicatorLights, &M::Indicatorlights, "Indicatorlights"),
        plain(M::OnStartEngine, &M::StartEngine, "StartEngine"),
        plain(M::OnStopEngine, &M::StopEngine, "StopEngine"),
        plain(M::OnSteeringHelper, &M::SteeringHelper, "SteeringHelper"),
        plain(M::OnTractionHelper, &M::TractionHelper, "TractionHelper"),
        plain(M::OnAngularDragHelper, &M::AngularDragHelper, "AngularDragHelper"),
        plain(M::OnABS, &M::ABS, "ABS"),
        plain(M::OnESP, &M::ESP, "ESP"),
        plain(M::OnTCS, &M::TCS, "TCS"),
        plain(M::OnRecord, &M::Record, "Record"),
        plain(M::OnReplay, &M::Replay, "Replay"),
        plain(M::OnTrailerDetach, &M::TrailDetach, "TrailDetach"),
        plain(M::OnOptions, &M::Options, "Options"),
        {"ToggleGear",
         [&](int& count) {
             M::OnGearToggle.subscribe(&owner, [&count](TransmissionType type) {
                 if (type == TransmissionType::Automatic_DNRP) ++count;
             });
         },
         [](M& m) { m.ToggleGear(TransmissionType::Automatic_DNRP); }, [&] { M::OnGearToggle.unsubscribe(&owner); }},
        {"AutomaticGear",
         [&](int& count) {
             M::OnAutomaticGear.subscribe(&owner, [&count](DNRPGear gear) {
                 if (gear == DNRPGear::P) ++count;
             });
         },
         [](M& m) { m.AutomaticGear(DNRPGear::P); }, [&] { M::OnAutomaticGear.unsubscribe(&owner); }},
        {"LookBackCamera",
         [&](int& count) {
             M::OnLookBackCamera.subscribe(&owner, [&count](bool held) {
                 if (held) ++count;
             });
         },
         [](M& m) { m.LookBackCamera(true); }, [&] { M::OnLookBackCamera.unsubscribe(&owner); }},
        {"HoldOrbitCamera",
         [&](int& count) {
             M::OnHoldOrbitCamera.subscribe(&owner, [&count](bool held) {
                 if (!held) ++count;
             });
         },
         [](M& m) { m.HoldOrbitCamera(false); }, [&] { M::OnHoldOrbitCamera.unsubscribe(&owner); }},
    };
    M& manager = *M::Instance();
    for (Case& c : cases) {
        int heard = 0;
        c.raise(manager); // nobody listens yet
        c.listen(heard);
        c.raise(manager);
        EXPECT_EQ(heard, 1) << c.name;
        c.stopListening();
        c.raise(manager);
        EXPECT_EQ(heard, 1) << c.name;
    }
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(InputManagerTest, RaisersOnlyReachTheirOwnEvent) {
    using M = VEKO_InputManager;
    int lights = 0;
    int options = 0;
    M::OnPressedLowBeamLights.subscribe(this, [&] { ++lights; });
    M::OnOptions.subscribe(this, [&] { ++options; });
    M& manager = *M::Instance();
    manager.HighBeamHeadlights();
    manager.Options();
    manager.Options();
    EXPECT_EQ(lights, 0);
    EXPECT_EQ(options, 2);
}

} // namespace
