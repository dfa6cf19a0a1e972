// The input manager: the singleton and its one set of handlers, the shared
// record refreshed from the bound actions and its override, the driving
// events from actions and raisers, missing data, and application pause.
// Devices are injected through the input system, as a player would press.

#include "TestRuntime.h"

#include "Data Assets/VEKO_InputActions.h"
#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Data Assets/VEKO_Settings.h"
#include "Inputs/VEKO_InputManager.h"

#include "platform/data/Resources.h"
#include "platform/input/Input.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using TransmissionType = VEKO_Gearbox::TransmissionType;
using DNRPGear = VEKO_Gearbox::SemiAutomaticDNRPGear;
using M = VEKO_InputManager;
using platform::InputActionAsset;
using platform::InputActionMapData;
using platform::InputSystem;
using platform::LogLevel;
using platform::Vec2;

// Every one of the 26 events, heard as "OnName" or "OnName(payload)" in order.
class EventLog {
public:
    // The log passes itself as the owner key and each handler captures this, so the log must stay
    // at one address while subscribed, which is why copying is deleted below. Enum payloads are
    // written as their integer values: a toggle to Automatic_DNRP is heard as "OnGearToggle(2)".
    EventLog() {
        plain(M::OnGearShiftedUp, "OnGearShiftedUp");
        plain(M::OnGearShiftedDown, "OnGearShiftedDown");
        M::OnGearShiftedTo.subscribe(this, [this](int gear) { add("OnGearShiftedTo(" + std::to_string(gear) + ")"); });
        plain(M::OnGearShiftedToN, "OnGearShiftedToN");
        M::OnGearToggle.subscribe(this, [this](TransmissionType t) {
            add("OnGearToggle(" + std::to_string(static_cast<int>(t)) + ")");
        });
        M::OnAutomaticGear.subscribe(this, [this](DNRPGear g) {
            add("OnAutomaticGear(" + std::to_string(static_cast<int>(g)) + ")");
        });
        plain(M::OnChangedCamera, "OnChangedCamera");
        M::OnLookBackCamera.subscribe(this, [this](bool on) { add(std::string("OnLookBackCamera(") + (on ? "true)" : "false)")); });
        M::OnHoldOrbitCamera.subscribe(this, [this](bool on) { add(std::string("OnHoldOrbitCamera(") + (on ? "true)" : "false)")); });
        plain(M::OnPressedLowBeamLights, "OnPressedLowBeamLights");
        plain(M::OnPressedHighBeamLights, "OnPressedHighBeamLights");
        plain(M::OnPressedLeftIndicatorLights, "OnPressedLeftIndicatorLights");
        plain(M::OnPressedRightIndicatorLights, "OnPressedRightIndicatorLights");
        plain(M::OnPressedIndicatorLights, "OnPressedIndicatorLights");
        plain(M::OnStartEngine, "OnStartEngine");
        plain(M::OnStopEngine, "OnStopEngine");
        plain(M::OnSteeringHelper, "OnSteeringHelper");
        plain(M::OnTractionHelper, "OnTractionHelper");
        plain(M::OnAngularDragHelper, "OnAngularDragHelper");
        plain(M::OnABS, "OnABS");
        plain(M::OnESP, "OnESP");
        plain(M::OnTCS, "OnTCS");
        plain(M::OnRecord, "OnRecord");
        plain(M::OnReplay, "OnReplay");
        plain(M::OnTrailerDetach, "OnTrailerDetach");
        plain(M::OnOptions, "OnOptions");
    }
    // The events are static and would keep handlers that point at a dead log. Clearing goes
    // through ResetEvents, which is not limited to this log's handlers, so keep only one log alive
    // at a time and expect nothing else subscribed to survive it.
    ~EventLog() { M::ResetEvents(); }
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    // Strings in the order raised. Tests clear it before a step and then compare the whole vector,
    // so an extra, missing or repeated event fails just as a wrong one does.
    std::vector<std::string> heard;

private:
    void add(std::string name) { heard.push_back(std::move(name)); }
    void plain(platform::Event<>& event, const char* name) {
        event.subscribe(this, [this, name] { add(name); });
    }
};

// Fixture that gives each test a fresh starting point for process-wide state: the device states,
// the static events, the runtime settings, the action holder and the data root. Tests change
// settings, data root or holder first and call manager() or record() afterwards, because the
// manager takes up its actions when it is first enabled.
class InputManagerTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        platform::Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
        InputSystem::instance().reset();
        M::ResetEvents();
        VEKO_RuntimeSettings::Clear();
        // With no cached holder, the next lookup has to resolve it from the data root, unless
        // useActions or useHolderWithoutAsset puts one in place first.
        VEKO_InputActions::instance = nullptr;
    }
    void TearDown() override {
        RuntimeTest::TearDown(); // the manager hands the asset back first
        InputSystem::instance().reset();
        M::ResetEvents();
        VEKO_RuntimeSettings::Clear();
        // The holder and asset made by useActions are fixture members and die only after TearDown,
        // so the static pointer is dropped here while they still exist.
        VEKO_InputActions::instance = nullptr;
        // One test points the root at a directory without VEKO_InputActions; putting it back keeps
        // that from reaching whatever runs next.
        platform::Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
    }

    static InputSystem& input() { return InputSystem::instance(); }
    // This is the asset loaded from the data root. After useActions the manager works on a
    // separate copy, so enabled() here then says nothing about the manager's own actions.
    static InputActionAsset* authored() {
        return platform::Resources::load<InputActionAsset>("DrivingInputActions");
    }
    // The first call in a test can create and enable the manager, so it also fixes which actions
    // and settings it starts with.
    M& manager() { return *M::Instance(); }
    // The reference is into an object owned by a shared pointer. It stays valid because the
    // manager refreshes its record in place; a test that overrides or resets the record must fetch
    // it again.
    VEKO_Inputs& record() { return *manager().GetInputs(); }

    // The first keyboard key bound to an action of the authored asset.
    static std::string keyOf(const char* map, const char* action) {
        const platform::InputActionMap* m = authored()->findActionMap(map);
        const platform::InputAction* a = m ? m->findAction(action) : nullptr;
        // rfind with position 0 is a prefix test, and the prefix "<Keyboard>/" is 11 characters
        // long, so "<Keyboard>/w" yields "w". Bindings to other devices are passed over.
        if (a)
            for (const platform::InputBinding& b : a->bindings())
                if (b.path.rfind("<Keyboard>/", 0) == 0) return b.path.substr(11);
        // ADD_FAILURE marks the test failed without leaving it, so the caller goes on with an
        // empty key name and its later checks may fail as well.
        ADD_FAILURE() << map << "/" << action << " has no keyboard binding";
        return "";
    }
    // Matches only the beginning of a message, for warnings whose tail is of no interest to the
    // test.
    bool loggedStartingWith(LogLevel level, const std::string& start) const {
        return std::any_of(log.entries().begin(), log.entries().end(), [&](const platform::LogEntry& e) {
            return e.level == level && e.message.rfind(start, 0) == 0;
        });
    }
    // The device change takes effect in the frame run here, so each call costs one frame. Anything
    // that lasts a single frame, such as a pointer delta, must be set after the last key call.
    void key(const std::string& name, bool down) {
        input().keyboard().setKey(name, down);
        frames(1);
    }
    // Takes two frames. The release matters: a button action fires on the press, so a key left
    // down could not fire again.
    void tap(const std::string& name) {
        key(name, true);
        key(name, false);
    }

    // Makes a copy of the authored asset without some maps and actions the
    // one VEKO_InputActions hands out (before the manager first enables).
    InputActionAsset* useActions(const std::vector<std::string>& dropMaps,
                                 const std::vector<std::string>& dropActions = {}) {
        // mapsData is copied into a local vector, so the erasing below never reaches the authored
        // asset that keyOf and other tests read.
        std::vector<InputActionMapData> maps = authored()->mapsData();
        maps.erase(std::remove_if(maps.begin(), maps.end(),
                                  [&](const InputActionMapData& m) {
                                      return std::count(dropMaps.begin(), dropMaps.end(), m.name) > 0;
                                  }),
                   maps.end());
        // Action names are dropped from whichever maps remain, without regard to the map they sit
        // in.
        for (InputActionMapData& m : maps)
            m.actions.erase(std::remove_if(m.actions.begin(), m.actions.end(),
                                           [&](const platform::InputActionData& a) {
                                               return std::count(dropActions.begin(), dropActions.end(), a.name) > 0;
                                           }),
                            m.actions.end());
        // A second call in the same test destroys the earlier copy here and the earlier holder
        // just below. A manager still using them has to be gone by then, which is why the
        // missing-map test resets the runtime before calling this.
        m_asset = std::make_unique<InputActionAsset>();
        m_asset->setName("TestActions");
        m_asset->setMapsData(std::move(maps));
        m_holder = std::make_unique<VEKO_InputActions>();
        m_holder->inputActions = m_asset.get();
        VEKO_InputActions::instance = m_holder.get();
        return m_asset.get();
    }
    // VEKO_InputActions present but naming no asset.
    void useHolderWithoutAsset() {
        m_holder = std::make_unique<VEKO_InputActions>();
        VEKO_InputActions::instance = m_holder.get();
    }

private:
    // Members are destroyed in reverse order, so the holder, which keeps a raw pointer to the
    // asset, goes before the asset does.
    std::unique_ptr<InputActionAsset> m_asset;
    std::unique_ptr<VEKO_InputActions> m_holder;
};

// ---- the singleton ---------------------------------------------------------------------

TEST_F(InputManagerTest, InstanceIsCreatedOnceAndKeptAcrossLoads) {
    VEKO_InputManager* first = M::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->object().name(), "VEKO_InputManager");
    EXPECT_EQ(M::Instance(), first);
    EXPECT_EQ(runtime->findAllOfType<VEKO_InputManager>(true).size(), 1u);
    EXPECT_EQ(first->object().scene(), &runtime->persistentScene());

    // Replacing the active scene would take an ordinary object with it; the manager survives
    // because it lives in the persistent scene. The checks after this show that its record and its
    // handlers survive too.
    runtime->resetActiveScene("Next", 1);
    EXPECT_EQ(M::Instance(), first);
    ASSERT_NE(first->GetInputs(), nullptr);
    EXPECT_TRUE(first->eventsSubscribed);
}

TEST_F(InputManagerTest, ManagerAlreadyInTheSceneBecomesTheInstance) {
    platform::Object* holder = runtime->createObject("Inputs");
    auto* placed = holder->addComponent<VEKO_InputManager>();
    EXPECT_EQ(M::Instance(), placed);
    // The object was created in the active scene, so this shows that becoming the instance moves
    // the whole holder object to the persistent scene.
    EXPECT_EQ(holder->scene(), &runtime->persistentScene());
    EXPECT_EQ(log.count(LogLevel::Warning), 0u);
}

// Two managers on the same actions would raise every event twice, so a
// toggle pressed once would switch twice and cancel out. The one already
// serving wins; the newcomer leaves without touching the actions.
TEST_F(InputManagerTest, SecondManagerDestroysItselfAndEveryActionStillFiresOnce) {
    // Fetched before any newcomer arrives, so this one is already serving and is the one that must
    // remain.
    VEKO_InputManager& kept = manager();
    EventLog events;

    struct Arrival {
        const char* what;
        std::function<void()> arrive;
    };
    // The second case also gives the newcomer's object the manager's own name, as a scene with a
    // manager placed in it might, so the outcome cannot depend on names.
    const Arrival arrivals[] = {
        {"in the same scene", [&] { runtime->createObject("MoreInputs")->addComponent<VEKO_InputManager>(); }},
        {"with the next scene", [&] {
             runtime->resetActiveScene("Next", 1);
             runtime->createObject("VEKO_InputManager")->addComponent<VEKO_InputManager>();
         }},
    };
    for (const Arrival& a : arrivals) {
        // Without this, the warning from the first arrival would satisfy the check for the second.
        log.clear();
        a.arrive();
        EXPECT_TRUE(loggedStartingWith(LogLevel::Warning, "VEKO_InputManager: another input manager is already active"))
            << a.what;
        frames(1); // the newcomer is gone by the end of the frame
        EXPECT_EQ(runtime->findAllOfType<VEKO_InputManager>(true).size(), 1u) << a.what;
        EXPECT_EQ(M::Instance(), &kept) << a.what;
        ASSERT_NE(authored(), nullptr);
        EXPECT_TRUE(authored()->enabled()) << a.what; // its leaving did not switch the actions off

        events.heard.clear();
        tap(keyOf("Vehicle", "Low Beam Lights"));
        // Comparing against a one-element list catches both failures: two entries would mean both
        // managers had attached, none would mean the newcomer took the handlers or the enabled
        // state away as it left.
        EXPECT_EQ(events.heard, std::vector<std::string>{"OnPressedLowBeamLights"}) << a.what;
    }
}

// ---- the record -------------------------------------------------------------------

TEST_F(InputManagerTest, BoundActionsFillTheRecordEveryFrame) {
    VEKO_Inputs& r = record();
    key(keyOf("Vehicle", "Throttle"), true);
    key("a", true); // steering left
    key(keyOf("Vehicle", "Handbrake"), true);
    key(keyOf("Vehicle", "NOS"), true);
    key(keyOf("Vehicle", "Clutch"), true);
    input().gamepad().setValue("leftTrigger", 0.4f); // brake
    // Set last because each key call above runs a frame and would have used the delta up before
    // the checks.
    input().mouse().addDelta({3, -2});
    frames(1);
    EXPECT_EQ(r.throttleInput, 1.0f);
    EXPECT_FLOAT_EQ(r.brakeInput, 0.4f);
    EXPECT_EQ(r.steerInput, -1.0f);
    EXPECT_EQ(r.handbrakeInput, 1.0f);
    EXPECT_EQ(r.nosInput, 1.0f);
    EXPECT_EQ(r.clutchInput, 1.0f);
    EXPECT_EQ(r.mouseInput, Vec2(3, -2));
    EXPECT_EQ(&record(), &r); // refreshed in place

    frames(1); // the pointer delta is one frame's motion
    EXPECT_EQ(r.mouseInput, Vec2::zero());

    key(keyOf("Vehicle", "Throttle"), false);
    key("a", false);
    // Steering is one signed axis: "a" alone gave -1 and "d" alone gives 1. "a" is released first
    // so the two do not act together.
    key("d", true);
    EXPECT_EQ(r.throttleInput, 0.0f);
    EXPECT_EQ(r.steerInput, 1.0f);
}

TEST_F(InputManagerTest, VehicleMapWithoutClutchLeavesClutchAsItWas) {
    useActions({}, {"Clutch"});
    VEKO_Inputs& r = record();
    frames(1);
    EXPECT_EQ(r.clutchInput, 0.0f);
    // 0.6 is neither the released value 0 nor the pressed value 1, so it can only survive if the
    // manager does not write the field at all.
    r.clutchInput = 0.6f; // someone else's value
    key(keyOf("Vehicle", "Throttle"), true);
    key("c", true);
    frames(2);
    EXPECT_EQ(r.throttleInput, 1.0f);
    EXPECT_FLOAT_EQ(r.clutchInput, 0.6f);
    // A single absent action passes without an error, unlike an absent map, which is logged as
    // one.
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

TEST_F(InputManagerTest, DisabledActionLeavesItsFieldAsWritten) {
    VEKO_Inputs& r = record();
    frames(1);
    InputActionAsset* asset = VEKO_InputActions::Instance()->inputActions;
    // Only these two actions are switched off; the asset and its maps stay enabled, so the manager
    // has to decide field by field. Steering, checked at the end, is still read from the same map
    // as the throttle.
    asset->findActionMap("Vehicle")->findAction("Throttle")->disable();
    asset->findActionMap("Camera")->findAction("MouseInput")->disable();
    r.throttleInput = 0.4f; // the game's own value
    r.mouseInput = Vec2(7, 7);
    key(keyOf("Vehicle", "Throttle"), true);
    // This delta reaches the frame run by the next key call, so the look field is tested against
    // real motion and not just an idle pointer.
    input().mouse().addDelta({3, -2});
    key("a", true);
    frames(1);
    EXPECT_FLOAT_EQ(r.throttleInput, 0.4f);
    EXPECT_EQ(r.mouseInput, Vec2(7, 7));
    EXPECT_EQ(r.steerInput, -1.0f) << "the enabled actions still fill theirs";
}

TEST_F(InputManagerTest, OverriddenRecordIsLeftAloneUntilReleased) {
    // The arguments are throttle, brake, steer, handbrake, clutch, NOS and mouse, so this record
    // holds throttle 0.4 and steer 0.1. The test keeps its own share of the pointer and can
    // compare identity as well as values.
    auto mine = std::make_shared<VEKO_Inputs>(0.4f, 0, 0.1f, 0, 0, 0, Vec2{});
    manager().OverrideInputs(mine);
    EXPECT_TRUE(manager().overrideInputs);
    key(keyOf("Vehicle", "Throttle"), true);
    frames(2);
    EXPECT_EQ(manager().GetInputs(), mine);
    EXPECT_FLOAT_EQ(mine->throttleInput, 0.4f);
    EXPECT_FLOAT_EQ(mine->steerInput, 0.1f);

    // Pausing normally zeroes the record and disables the actions. With an override in force it
    // does neither, which the next two checks establish.
    runtime->setApplicationPaused(true); // not ours to zero
    EXPECT_FLOAT_EQ(mine->throttleInput, 0.4f);
    EXPECT_TRUE(authored()->enabled());
    runtime->setApplicationPaused(false);

    // Releasing only clears the flag; the record handed in stays the manager's record. With the
    // throttle key still held, the next frame turns 0.4 into 1, and the unpressed steering turns
    // 0.1 into 0.
    manager().DisableOverrideInputs();
    EXPECT_FALSE(manager().overrideInputs);
    frames(1);
    EXPECT_EQ(manager().GetInputs(), mine); // refreshed in place from now on
    EXPECT_EQ(mine->throttleInput, 1.0f);
    EXPECT_EQ(mine->steerInput, 0.0f);
}

TEST_F(InputManagerTest, OverrideWithNullIsRefused) {
    // Holding a share of the record keeps its address from being reused, so the comparison below
    // proves that the same object is still in place.
    const VEKO_InputsPtr before = manager().GetInputs();
    manager().OverrideInputs(nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Cannot override inputs with null value"));
    EXPECT_EQ(manager().GetInputs(), before);
    EXPECT_FALSE(manager().overrideInputs);
}

TEST_F(InputManagerTest, MissingRecordIsReplacedByAZeroedOne) {
    manager().inputs.reset();
    frames(1);
    ASSERT_NE(manager().GetInputs(), nullptr);
    EXPECT_EQ(manager().GetInputs()->throttleInput, 0.0f);
}

// The on-screen controls feed the record instead of the actions; until a
// scene has them the record keeps what it holds, clutch and look included.
TEST_F(InputManagerTest, OnScreenControlsSettingStopsReadingTheActions) {
    // Set before record() creates the manager. SetUp and TearDown both clear the runtime settings,
    // so the change stays within this test.
    VEKO_RuntimeSettings::VEKOSettingsInstance()->mobileControllerEnabled = true;
    VEKO_Inputs& r = record();
    r.clutchInput = 0.3f;
    r.mouseInput = {1, 1};
    key(keyOf("Vehicle", "Throttle"), true);
    key(keyOf("Vehicle", "Clutch"), true);
    input().mouse().addDelta({5, 5});
    frames(1);
    EXPECT_EQ(r.throttleInput, 0.0f);
    EXPECT_FLOAT_EQ(r.clutchInput, 0.3f);
    EXPECT_EQ(r.mouseInput, Vec2(1, 1));
}

TEST(VEKOInputsRecord, ConstructorsAndClear) {
    VEKO_Inputs empty;
    EXPECT_EQ(empty.throttleInput, 0.0f);
    EXPECT_EQ(empty.mouseInput, Vec2::zero());

    // All the values differ, so two swapped constructor arguments would show up in the checks
    // below.
    VEKO_Inputs full(0.1f, 0.2f, -0.3f, 0.4f, 0.5f, 0.6f, {7, 8});
    EXPECT_FLOAT_EQ(full.throttleInput, 0.1f);
    EXPECT_FLOAT_EQ(full.brakeInput, 0.2f);
    EXPECT_FLOAT_EQ(full.steerInput, -0.3f);
    EXPECT_FLOAT_EQ(full.handbrakeInput, 0.4f);
    EXPECT_FLOAT_EQ(full.clutchInput, 0.5f);
    EXPECT_FLOAT_EQ(full.nosInput, 0.6f);
    EXPECT_EQ(full.mouseInput, Vec2(7, 8));

    full.Clear();
    for (float v : {full.throttleInput, full.brakeInput, full.steerInput, full.handbrakeInput, full.clutchInput,
                    full.nosInput})
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(full.mouseInput, Vec2::zero());
}

// ---- events from actions ------------------------------------------------------------

// One press of each bound button raises its own event once and nothing else;
// the engine action only ever starts (the dashboard alone stops).
TEST_F(InputManagerTest, EachButtonActionRaisesItsOwnEventOnce) {
    struct Case {
        const char* map;
        const char* action;
        const char* heard;
    };
    // Numbered gears are raised zero-based: Gear_1 gives 0 and Gear_6 gives 5. Reverse is -1 on
    // the same event, while neutral has an event of its own and no number.
    const Case cases[] = {
        {"Vehicle", "Start/Stop Engine", "OnStartEngine"},
        {"Vehicle", "Low Beam Lights", "OnPressedLowBeamLights"},
        {"Vehicle", "High Beam Lights", "OnPressedHighBeamLights"},
        {"Vehicle", "Indicator Right", "OnPressedRightIndicatorLights"},
        {"Vehicle", "Indicator Left", "OnPressedLeftIndicatorLights"},
        {"Vehicle", "Indicator Hazard", "OnPressedIndicatorLights"},
        {"Vehicle", "Gear Shift Up", "OnGearShiftedUp"},
        {"Vehicle", "Gear Shift Down", "OnGearShiftedDown"},
        {"Vehicle", "Trail Detach", "OnTrailerDetach"},
        {"Vehicle", "Gear_N", "OnGearShiftedToN"},
        {"Vehicle", "Gear_1", "OnGearShiftedTo(0)"},
        {"Vehicle", "Gear_2", "OnGearShiftedTo(1)"},
        {"Vehicle", "Gear_3", "OnGearShiftedTo(2)"},
        {"Vehicle", "Gear_4", "OnGearShiftedTo(3)"},
        {"Vehicle", "Gear_5", "OnGearShiftedTo(4)"},
        {"Vehicle", "Gear_6", "OnGearShiftedTo(5)"},
        {"Vehicle", "Gear_R", "OnGearShiftedTo(-1)"},
        {"Camera", "Change Camera", "OnChangedCamera"},
        {"Optional", "Record", "OnRecord"},
        {"Optional", "Replay", "OnReplay"},
    };
    // The manager is brought up first so that its handlers are attached before the first key goes
    // down.
    manager();
    EventLog events;
    for (const Case& c : cases) {
        events.heard.clear();
        const std::string k = keyOf(c.map, c.action);
        key(k, true);
        frames(3); // held: no repeats
        key(k, false);
        // Compared only after the release, so an event raised by letting go would fail here just
        // like one repeated while held.
        EXPECT_EQ(events.heard, std::vector<std::string>{c.heard}) << c.action;
    }
    EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 0u);
}

TEST_F(InputManagerTest, LookBackAndHoldAreTrueWhilePressedAndFalseOnRelease) {
    struct Case {
        // A function rather than a key name, because one case presses a keyboard key and the other
        // a mouse button. The callers run the frames themselves.
        const char* what;
        std::function<void(bool)> press;
        const char* event;
    };
    const std::string lookBack = keyOf("Camera", "Look Back");
    const Case cases[] = {
        {"Look Back", [&](bool down) { input().keyboard().setKey(lookBack, down); }, "OnLookBackCamera"},
        {"Hold", [&](bool down) { input().mouse().setButton("rightButton", down); }, "OnHoldOrbitCamera"},
    };
    manager();
    EventLog events;
    for (const Case& c : cases) {
        events.heard.clear();
        const std::string on = std::string(c.event) + "(true)";
        const std::string off = std::string(c.event) + "(false)";
        c.press(true);
        frames(4);
        EXPECT_EQ(events.heard, std::vector<std::string>{on}) << c.what;
        c.press(false);
        frames(2);
        EXPECT_EQ(events.heard, (std::vector<std::string>{on, off})) << c.what;
    }
}

// Attaching runs on every enable; it must add the handlers once however
// often it runs, and a disable takes them and the actions away.
TEST_F(InputManagerTest, EnablingTwiceAttachesOnce) {
    M& m = manager();
    EventLog events;
    const std::string up = keyOf("Vehicle", "Gear Shift Up");

    // The manager is already attached at this point. Had this call added a second set, the disable
    // below could leave one behind, and the tap after it would be heard.
    m.AttachActionHandlers();
    m.setEnabled(false);
    EXPECT_FALSE(m.eventsSubscribed);
    EXPECT_FALSE(authored()->enabled());
    tap(up);
    EXPECT_TRUE(events.heard.empty());

    m.setEnabled(true);
    // The enable has just attached the handlers, so this is again a second call; two entries after
    // the tap would mean it had added another set.
    m.AttachActionHandlers();
    EXPECT_TRUE(m.eventsSubscribed);
    EXPECT_TRUE(authored()->enabled());
    tap(up);
    EXPECT_EQ(events.heard, std::vector<std::string>{"OnGearShiftedUp"});
}

// ---- raisers -------------------------------------------------------------------------

// Every raiser (all events but OnGearShiftedTo have one) raises its own
// event, with its payload, once per call, and only while someone listens.
TEST_F(InputManagerTest, RaisersRaiseTheirEventOnlyForSubscribers) {
    struct Case {
        std::function<void(M&)> raise;
        const char* heard;
    };
    // Raisers without arguments are given as member pointers, which std::function calls on the
    // manager passed in; those with a payload need a lambda to supply it. The numbers expected are
    // the enum values, 2 for Automatic_DNRP and 3 for P.
    const Case cases[] = {
        {&M::GearShiftUp, "OnGearShiftedUp"},
        {&M::GearShiftDown, "OnGearShiftedDown"},
        {&M::GearShiftToN, "OnGearShiftedToN"},
        {[](M& m) { m.ToggleGear(TransmissionType::Automatic_DNRP); }, "OnGearToggle(2)"},
        {[](M& m) { m.AutomaticGear(DNRPGear::P); }, "OnAutomaticGear(3)"},
        {&M::ChangeCamera, "OnChangedCamera"},
        {[](M& m) { m.LookBackCamera(true); }, "OnLookBackCamera(true)"},
        {[](M& m) { m.HoldOrbitCamera(false); }, "OnHoldOrbitCamera(false)"},
        {&M::LowBeamHeadlights, "OnPressedLowBeamLights"},
        {&M::HighBeamHeadlights, "OnPressedHighBeamLights"},
        {&M::IndicatorLeftlights, "OnPressedLeftIndicatorLights"},
        {&M::IndicatorRightlights, "OnPressedRightIndicatorLights"},
        {&M::Indicatorlights, "OnPressedIndicatorLights"},
        {&M::StartEngine, "OnStartEngine"},
        {&M::StopEngine, "OnStopEngine"},
        {&M::SteeringHelper, "OnSteeringHelper"},
        {&M::TractionHelper, "OnTractionHelper"},
        {&M::AngularDragHelper, "OnAngularDragHelper"},
        {&M::ABS, "OnABS"},
        {&M::ESP, "OnESP"},
        {&M::TCS, "OnTCS"},
        {&M::Record, "OnRecord"},
        {&M::Replay, "OnReplay"},
        {&M::TrailDetach, "OnTrailerDetach"},
        {&M::Options, "OnOptions"},
    };
    M& m = manager();
    for (const Case& c : cases) c.raise(m); // nobody listens: nothing happens
    {
        // Scoped so that the log's destructor has already cleared the events when the message log
        // is checked. That final check covers both passes, with and without a subscriber.
        EventLog events;
        for (const Case& c : cases) {
            events.heard.clear();
            c.raise(m);
            EXPECT_EQ(events.heard, std::vector<std::string>{c.heard});
        }
    }
    EXPECT_TRUE(log.entries().empty());
}

// ---- missing data ------------------------------------------------------------------

TEST_F(InputManagerTest, WithoutInputActionsTheRecordKeepsWhatCodeWritesAndRaisersWork) {
    // Has to come before record(), since the manager looks for its actions as it is enabled and
    // the warning is expected right away.
    platform::Resources::setDataRoot(testing_support::testDataDir()); // holds no VEKO_InputActions
    VEKO_Inputs& r = record();
    EXPECT_TRUE(log.contains(LogLevel::Warning,
                             "VEKO_InputActions.Instance is null. Input system will not be initialized."));
    EXPECT_FALSE(manager().eventsSubscribed);
    r.throttleInput = 0.7f;
    r.mouseInput = {2, -1};
    EventLog events;
    key("w", true);
    key("e", true);
    frames(2);
    EXPECT_FLOAT_EQ(r.throttleInput, 0.7f);
    EXPECT_EQ(r.mouseInput, Vec2(2, -1));
    EXPECT_TRUE(events.heard.empty());
    // Raisers go straight to the static events, so they work even though no action was ever
    // attached.
    manager().GearShiftUp();
    EXPECT_EQ(events.heard, std::vector<std::string>{"OnGearShiftedUp"});
}

TEST_F(InputManagerTest, HolderWithoutAssetIsReportedAndNothingAttaches) {
    useHolderWithoutAsset();
    manager();
    EXPECT_TRUE(log.contains(LogLevel::Warning, "InputActions asset is null in VEKO_InputActions.Instance"));
    EXPECT_FALSE(manager().eventsSubscribed);
    // The asset exists in the data root, but the manager must not fall back to it when the holder
    // names none.
    EXPECT_FALSE(authored()->enabled());
}

// A missing map is named; the maps that exist still work, and the record is
// read only while both the "Vehicle" and the "Camera" map exist.
TEST_F(InputManagerTest, MissingMapsAreNamedAndTheOthersStillServe) {
    struct Case {
        const char* drop;
        // Expected outcome for the throttle field: true means the held key overwrites the test's
        // 0.25 with 1, false means 0.25 stays.
        bool recordRead;
        const char* stillFires; // map/action still raising its event
        const char* heard;
    };
    const Case cases[] = {
        {"Optional", true, "Vehicle/Gear_3", "OnGearShiftedTo(2)"},
        {"Camera", false, "Optional/Record", "OnRecord"},
        {"Vehicle", false, "Camera/Change Camera", "OnChangedCamera"},
    };
    for (const Case& c : cases) {
        // The old manager must be gone before useActions frees the asset it uses. Resetting first
        // also keeps two runtimes from overlapping, since a plain assignment would build the new
        // one before destroying the old.
        runtime.reset(); // a fresh manager on a fresh asset
        runtime = std::make_unique<platform::Runtime>();
        M::ResetEvents();
        log.clear();
        useActions({c.drop});
        VEKO_Inputs& r = record();
        EXPECT_TRUE(log.contains(LogLevel::Error, std::string("Could not find action map: ") + c.drop)) << c.drop;
        EXPECT_EQ(log.count(LogLevel::Error), 1u) << c.drop;
        EXPECT_TRUE(manager().eventsSubscribed) << c.drop;

        r.throttleInput = 0.25f;
        key("w", true);
        EXPECT_FLOAT_EQ(r.throttleInput, c.recordRead ? 1.0f : 0.25f) << c.drop;
        // The keyboard belongs to the input system and outlives the runtime, so a key left down
        // would carry over into the next case.
        key("w", false);

        EventLog events;
        const std::string full = c.stillFires;
        // Splits at the first slash: "Vehicle/Gear_3" has it at index 7, giving map "Vehicle" and
        // action "Gear_3". The key is looked up in the authored asset, which still has all its
        // maps.
        const size_t slash = full.find('/');
        tap(keyOf(full.substr(0, slash).c_str(), full.substr(slash + 1).c_str()));
        EXPECT_EQ(events.heard, std::vector<std::string>{c.heard}) << c.drop;
    }
}

// ---- application pause ---------------------------------------------------------------

TEST_F(InputManagerTest, PauseZeroesTheRecordAndStopsTheActionsResumeStartsThem) {
    VEKO_Inputs& r = record();
    key(keyOf("Vehicle", "Throttle"), true);
    key("d", true);
    key(keyOf("Vehicle", "Handbrake"), true);
    key(keyOf("Vehicle", "NOS"), true);
    key(keyOf("Vehicle", "Clutch"), true);
    input().gamepad().setValue("leftTrigger", 0.5f);
    input().mouse().addDelta({4, 4});
    frames(1);
    // Without a nonzero value here, the zeroes expected after the pause would prove nothing.
    ASSERT_EQ(r.throttleInput, 1.0f);

    // No frame runs between this call and the checks, so the zeroing has to happen within the
    // pause notification itself and not in the next update.
    runtime->setApplicationPaused(true);
    for (float v : {r.throttleInput, r.brakeInput, r.steerInput, r.handbrakeInput, r.clutchInput, r.nosInput})
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(r.mouseInput, Vec2::zero());
    EXPECT_FALSE(authored()->enabled());
    frames(2); // keys still held, actions off: nothing comes back
    EXPECT_EQ(r.throttleInput, 0.0f);

    runtime->setApplicationPaused(false);
    EXPECT_TRUE(authored()->enabled());
    // Held keys count again once let go and pressed anew.
    key(keyOf("Vehicle", "Throttle"), false);
    // Resuming enables the actions again, but the test relies only on a new press, so it releases
    // the key first and does not count on the one held through the pause.
    key(keyOf("Vehicle", "Throttle"), true);
    EXPECT_EQ(r.throttleInput, 1.0f);
}

TEST_F(InputManagerTest, ResumeDoesNotSwitchOnTheActionsOfADisabledManager) {
    // The actions are already off before the pause, so resuming must look at the manager's own
    // enabled state and not simply undo what a pause does.
    manager().setEnabled(false);
    runtime->setApplicationPaused(true);
    runtime->setApplicationPaused(false);
    EXPECT_FALSE(authored()->enabled());
}

} // namespace
