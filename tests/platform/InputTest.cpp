// The input-action system: devices, actions and phases, composites,
// processors, overrides as JSON, interactive rebinding, display strings and
// layouts, with the authored driving bindings.

#include "TestRuntime.h"

#include "platform/core/Component.h"
#include "platform/data/Resources.h"
#include "platform/input/InputActionAsset.h"
#include "platform/input/InputSystem.h"
#include "platform/input/RebindingOperation.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform;
using testing_support::RuntimeTest;

namespace {

// Counts the phases of one action.
struct PhaseCounter {
    int started = 0;
    int performed = 0;
    int cancelled = 0;
    std::vector<float> performedValues;

    // The counter's own address is the subscription key, so the destructor can remove exactly
    // these three handlers and leave those that a test adds under the fixture's address.
    explicit PhaseCounter(InputAction& action) : m_action(&action) {
        action.started.subscribe(this, [this](InputAction::CallbackContext&) { ++started; });
        // The value is read inside the callback, which gives one entry per performed phase in
        // order: a trigger going 0.3, 0.6, 0 leaves {0.3, 0.6}, because the return to zero arrives
        // as cancelled.
        action.performed.subscribe(this, [this](InputAction::CallbackContext& ctx) {
            ++performed;
            performedValues.push_back(ctx.readFloat());
        });
        action.cancelled.subscribe(this, [this](InputAction::CallbackContext&) { ++cancelled; });
    }
    // The handlers capture this counter, so they must be gone before it is. The action therefore
    // has to outlive the counter.
    ~PhaseCounter() {
        m_action->started.unsubscribe(this);
        m_action->performed.unsubscribe(this);
        m_action->cancelled.unsubscribe(this);
    }
    // A copy would count nothing, since the handlers write to the original, and its destructor
    // would unsubscribe under an address that was never registered.
    PhaseCounter(const PhaseCounter&) = delete;
    PhaseCounter& operator=(const PhaseCounter&) = delete;

private:
    // Not owned; kept so that the destructor can reach the three events again.
    InputAction* m_action;
};

// Reads an action in its own frame step, the way the game's input manager does.
class ThrottleProbe final : public Component {
    PLATFORM_COMPONENT(ThrottleProbe)
public:
    // Must be set before the first frame runs, because onFrame dereferences it without a check.
    InputAction* action = nullptr;
    // One entry per onFrame call, so the index is the number of the frame since the probe was
    // added.
    std::vector<float> seen;
    // The probe's place among the components of a frame. The test that uses it expects the action
    // to be up to date even at this priority.
    int executionPriority() const override { return -50; }
    void onFrame() override { seen.push_back(action->readFloat()); }
};

// Fixture for the tests on the authored bindings. The input system and the resource store are
// shared by the whole process, so both ends of a test reset the input system, and teardown resets
// the store as well. Otherwise a key left held, an override or a handler could leak into the next
// test. Tests feed raw device state, call frames() to let the system process it, then read the
// actions.
class InputTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // The data root has to be set before the load below, which finds the asset by name beneath
        // it.
        Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
        // Clears device state left from an earlier test before any action of this one is enabled.
        InputSystem::instance().reset();
        asset = Resources::load<InputActionAsset>("DrivingInputActions");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // asset without checking it again.
        ASSERT_NE(asset, nullptr);
    }
    void TearDown() override {
        // Some tests subscribe here with handlers that refer to their own locals and don't
        // unsubscribe. Those locals are gone by now, so the handlers are dropped first, before any
        // later teardown step could raise a change.
        InputSystem::onActionChange.reset();
        InputSystem::instance().reset();
        RuntimeTest::TearDown();
        // Comes last, after the input system and the runtime have been torn down. The asset
        // pointer must not be used beyond this point.
        Resources::reset();
    }

    InputSystem& input() { return InputSystem::instance(); }
    // Takes the "Map/Action" form or a bare action name and adds a test failure that shows the
    // name when the lookup finds nothing.
    InputAction& action(const std::string& fullName) {
        InputAction* a = asset->findAction(fullName);
        EXPECT_NE(a, nullptr) << fullName;
        return *a;
    }
    // Compares the authored path, not the effective one, so a binding can still be found by its
    // original key after an override. With several matches the first index wins; with none the
    // test is marked failed and -1 comes back.
    int bindingWithPath(const InputAction& a, const std::string& path) {
        for (size_t i = 0; i < a.bindings().size(); ++i)
            if (a.bindings()[i].path == path) return static_cast<int>(i);
        ADD_FAILURE() << a.fullName() << " has no binding " << path;
        return -1;
    }

    // Set again for each test by SetUp. Enabled actions and overrides live on this object, so what
    // a test changes through action() shows up in calls on the asset.
    InputActionAsset* asset = nullptr;
};

// ---- the authored asset -------------------------------------------------------

TEST_F(InputTest, AuthoredAssetHoldsEveryActionTheGameNames) {
    struct Expected {
        const char* map;
        const char* action;
        InputActionType type;
    };
    // The types matter as much as the names: a Value action performs again when its value changes
    // and picks up a control that is already held, while a Button action performs once per press.
    const Expected expected[] = {
        {"Vehicle", "Throttle", InputActionType::Value},        {"Vehicle", "Brake", InputActionType::Value},
        {"Vehicle", "Steering", InputActionType::Value},        {"Vehicle", "Handbrake", InputActionType::Value},
        {"Vehicle", "NOS", InputActionType::Value},             {"Vehicle", "Clutch", InputActionType::Value},
        {"Vehicle", "Gear Shift Up", InputActionType::Button},  {"Vehicle", "Gear Shift Down", InputActionType::Button},
        {"Vehicle", "Gear_N", InputActionType::Button},         {"Vehicle", "Gear_1", InputActionType::Button},
        {"Vehicle", "Gear_2", InputActionType::Button},         {"Vehicle", "Gear_3", InputActionType::Button},
        {"Vehicle", "Gear_4", InputActionType::Button},         {"Vehicle", "Gear_5", InputActionType::Button},
        {"Vehicle", "Gear_6", InputActionType::Button},         {"Vehicle", "Gear_R", InputActionType::Button},
        {"Vehicle", "Start/Stop Engine", InputActionType::Button},
        {"Vehicle", "Low Beam Lights", InputActionType::Button},
        {"Vehicle", "High Beam Lights", InputActionType::Button},
        {"Vehicle", "Indicator Left", InputActionType::Button}, {"Vehicle", "Indicator Right", InputActionType::Button},
        {"Vehicle", "Indicator Hazard", InputActionType::Button},
        {"Vehicle", "Trail Detach", InputActionType::Button},   {"Camera", "MouseInput", InputActionType::Value},
        {"Camera", "Change Camera", InputActionType::Button},   {"Camera", "Look Back", InputActionType::Button},
        {"Camera", "Hold", InputActionType::Button},            {"Optional", "Record", InputActionType::Button},
        {"Optional", "Replay", InputActionType::Button},
    };
    for (const Expected& e : expected) {
        InputActionMap* map = asset->findActionMap(e.map);
        // Fatal, because the next line dereferences the map; a soft check would turn a missing
        // name into a crash instead of a readable failure.
        ASSERT_NE(map, nullptr) << e.map;
        InputAction* a = map->findAction(e.action);
        ASSERT_NE(a, nullptr) << e.action;
        EXPECT_EQ(a->type(), e.type) << e.action;
        EXPECT_FALSE(a->bindings().empty()) << e.action;
    }
    // The table is checked in one direction, so an extra action would pass unnoticed. An extra map
    // is caught here.
    EXPECT_EQ(asset->mapCount(), 3u);
    // Clean data: no load warnings (unknown paths, repeated ids, stray parts).
    EXPECT_EQ(log.count(LogLevel::Warning), 0u);
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

TEST_F(InputTest, AuthoredKeyboardBindingsDoNotClash) {
    // Shared by all the maps, so a key used once in "Vehicle" and once in "Camera" counts as a
    // clash too, not just two uses within one map.
    std::vector<std::string> seen;
    for (size_t m = 0; m < asset->mapCount(); ++m)
        for (size_t a = 0; a < asset->map(m).actionCount(); ++a)
            for (const InputBinding& b : asset->map(m).action(a).bindings()) {
                // rfind with position 0 can match at the very start alone, which makes it a prefix
                // test. Gamepad and pointer paths, and composite parents without a keyboard path,
                // are passed over.
                if (b.path.rfind("<Keyboard>/", 0) != 0) continue;
                // Counted before the path is added, so the first use finds 0 and a second use
                // finds 1 and fails. The comparison is exact text, so two spellings of one key
                // would not be seen as equal.
                EXPECT_EQ(std::count(seen.begin(), seen.end(), b.path), 0) << b.path << " bound twice";
                seen.push_back(b.path);
            }
}

TEST_F(InputTest, MissingMapsAndActionsAreNull) {
    EXPECT_EQ(asset->findActionMap("Flying"), nullptr);
    EXPECT_EQ(asset->findActionMap("Vehicle")->findAction("Jump"), nullptr);
    EXPECT_EQ(asset->findAction("Vehicle/Jump"), nullptr);
    EXPECT_EQ(asset->findAction(""), nullptr);
    // Names compare without case; action names may hold a slash.
    EXPECT_EQ(asset->findActionMap("vehicle"), asset->findActionMap("Vehicle"));
    // Checked on its own first, because the comparison below would also pass if both lookups gave
    // null. That comparison then covers the harder case: in "Start/Stop Engine" the part before
    // the slash is not a map name and must not be taken for one.
    ASSERT_NE(asset->findAction("Vehicle/Start/Stop Engine"), nullptr);
    EXPECT_EQ(asset->findAction("Start/Stop Engine"), asset->findAction("Vehicle/Start/Stop Engine"));
}

TEST_F(InputTest, EnableAndDisableByAssetMapAndAction) {
    EXPECT_FALSE(asset->enabled());
    // An asset or a map counts as enabled as soon as one of its actions is. That is why enabling a
    // single map is enough for the asset check below.
    asset->findActionMap("Camera")->enable();
    EXPECT_TRUE(asset->enabled());
    EXPECT_TRUE(action("Camera/Hold").enabled());
    EXPECT_FALSE(action("Vehicle/Throttle").enabled());
    asset->enable();
    // Taking one action out leaves the map enabled through its remaining actions, so enabled() on
    // a map doesn't promise that a given action is on.
    action("Vehicle/Throttle").disable();
    EXPECT_TRUE(asset->findActionMap("Vehicle")->enabled()); // others still on
    asset->disable();
    EXPECT_FALSE(asset->enabled());
    EXPECT_FALSE(asset->findActionMap("Optional")->enabled());
}

// ---- phases -----------------------------------------------------------------------

TEST_F(InputTest, KeyPressPerformsOnceAndReleaseCancelsOnce) {
    InputAction& camera = action("Camera/Change Camera");
    camera.enable();
    PhaseCounter count(camera);

    input().keyboard().setKey("v", true);
    EXPECT_EQ(count.performed, 0); // queued until the frame's update
    frames(1);
    EXPECT_EQ(count.started, 1);
    EXPECT_EQ(count.performed, 1);
    EXPECT_TRUE(camera.wasPerformedThisFrame());
    EXPECT_TRUE(camera.isPressed());
    // No device changes during these frames. The press must not be reported again, and the "this
    // frame" flag has to drop although the key is still down.
    frames(5); // held: no repeats
    EXPECT_EQ(count.performed, 1);
    EXPECT_FALSE(camera.wasPerformedThisFrame());

    input().keyboard().setKey("v", false);
    frames(1);
    EXPECT_EQ(count.cancelled, 1);
    EXPECT_TRUE(camera.wasReleasedThisFrame());
    // Idle frames after the release show that cancelled is sent once and not again while the key
    // rests.
    frames(3);
    EXPECT_EQ(count.performed, 1);
    EXPECT_EQ(count.cancelled, 1);
}

TEST_F(InputTest, TapBetweenTwoFramesIsStillAPressAndARelease) {
    InputAction& look = action("Camera/Look Back");
    look.enable();
    PhaseCounter count(look);
    // Both changes are queued before the update. They must be played one after the other; looking
    // at the final key state alone would show "up" before and after, and the tap would be lost.
    input().keyboard().setKey("b", true);
    input().keyboard().setKey("b", false);
    frames(1);
    EXPECT_EQ(count.performed, 1);
    EXPECT_EQ(count.cancelled, 1);
    // After both changes have been played the action is back at rest, even though it was performed
    // in this same frame.
    EXPECT_FALSE(look.isPressed());
}

TEST_F(InputTest, ActionsUpdateBeforeComponentsReadThemInTheSameFrame) {
    InputAction& throttle = action("Vehicle/Throttle");
    throttle.enable();
    Object* o = runtime->createObject("Probe");
    auto* probe = o->addComponent<ThrottleProbe>();
    // Set before the first frame, because the probe reads through this pointer as soon as it runs.
    probe->action = &throttle;
    frames(1);
    input().keyboard().setKey("w", true);
    frames(1);
    input().keyboard().setKey("w", false);
    frames(1);
    // One reading per frame: nothing held, "w" down, "w" up. If the actions were updated after the
    // components, each change would show one frame late and the list would read 0, 0, 1.
    EXPECT_EQ(probe->seen, (std::vector<float>{0.0f, 1.0f, 0.0f}));
}

TEST_F(InputTest, HandlersRunInTheOrderTheChangesHappened) {
    asset->enable();
    std::vector<std::string> order;
    action("Vehicle/Gear Shift Down").performed.subscribe(this, [&](auto&) { order.push_back("down"); });
    action("Vehicle/Gear Shift Up").performed.subscribe(this, [&](auto&) { order.push_back("up"); });
    // "q" shifts down and "e" shifts up. Both changes fall in the same frame, so the order of the
    // handlers can come from nothing but the order in which the keys were queued.
    input().keyboard().setKey("q", true);
    input().keyboard().setKey("e", true);
    frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"down", "up"}));
    // The handlers hold a reference to the local list, so they are removed before it goes out of
    // scope; the asset lives on until teardown.
    action("Vehicle/Gear Shift Down").performed.unsubscribe(this);
    action("Vehicle/Gear Shift Up").performed.unsubscribe(this);
}

TEST_F(InputTest, SteeringAxisFromTwoKeys) {
    InputAction& steer = action("Vehicle/Steering");
    steer.enable();
    Keyboard& kb = input().keyboard();
    kb.setKey("a", true);
    frames(1);
    EXPECT_FLOAT_EQ(steer.readFloat(), -1.0f);
    kb.setKey("d", true); // both sides: they cancel
    frames(1);
    EXPECT_FLOAT_EQ(steer.readFloat(), 0.0f);
    kb.setKey("a", false);
    frames(1);
    EXPECT_FLOAT_EQ(steer.readFloat(), 1.0f);
    kb.setKey("d", false);
    // "d" goes up and the arrow goes down within one frame, so the value has to jump from 1 to -1,
    // taken from a different composite than before.
    kb.setKey("leftArrow", true); // the second composite
    frames(1);
    EXPECT_FLOAT_EQ(steer.readFloat(), -1.0f);
    kb.setKey("leftArrow", false);
    frames(1);
    EXPECT_FLOAT_EQ(steer.readFloat(), 0.0f);
    // Back at zero the action is Waiting, ready for the next input, as opposed to Disabled, which
    // a switched-off action reports.
    EXPECT_EQ(steer.phase(), InputActionPhase::Waiting);
}

TEST_F(InputTest, GamepadTriggersReadAsFloatsAndValuePerformsOnChange) {
    InputAction& throttle = action("Vehicle/Throttle");
    InputAction& brake = action("Vehicle/Brake");
    throttle.enable();
    brake.enable();
    PhaseCounter count(throttle);
    // Feeding a value is enough to mark the gamepad as connected; the test relies on this further
    // down and doesn't call setConnected.
    input().gamepad().setValue("rightTrigger", 0.3f);
    input().gamepad().setValue("leftTrigger", 0.75f);
    frames(1);
    EXPECT_FLOAT_EQ(throttle.readFloat(), 0.3f);
    EXPECT_FLOAT_EQ(brake.readFloat(), 0.75f);
    EXPECT_TRUE(input().gamepad().connected());
    input().gamepad().setValue("rightTrigger", 0.6f);
    frames(1);
    input().gamepad().setValue("rightTrigger", 0.0f);
    frames(1);
    EXPECT_EQ(count.started, 1);
    // Exact float comparison works here because the binding passes the trigger values through
    // unchanged. The final 0 is missing on purpose: it ends the action through cancelled.
    EXPECT_EQ(count.performedValues, (std::vector<float>{0.3f, 0.6f}));
    EXPECT_EQ(count.cancelled, 1);
}

TEST_F(InputTest, StrongestBindingDrivesTheAction) {
    InputAction& throttle = action("Vehicle/Throttle");
    throttle.enable();
    input().gamepad().setValue("rightTrigger", 0.4f);
    input().keyboard().setKey("w", true);
    frames(1);
    EXPECT_FLOAT_EQ(throttle.readFloat(), 1.0f);
    // With the key gone the trigger, held at 0.4 all along, takes over. No new gamepad change is
    // queued, so its stored value must still be considered.
    input().keyboard().setKey("w", false);
    frames(1);
    EXPECT_FLOAT_EQ(throttle.readFloat(), 0.4f);
}

// An action is evaluated again only after a device it reads changed: every
// change that alters what it reads without queueing a control value must count.
TEST_F(InputTest, ActionsFollowChangesThatQueueNoControlValue) {
    // One scenario per row: hold a control, make a change that queues no value for it, then undo
    // that change. The action is handed to the steps because the rebinding row needs it; the
    // device rows ignore it.
    struct Case {
        const char* name;
        std::function<void(InputAction&)> hold;
        std::function<void(InputAction&)> change;
        float changed; // throttle after the change
        std::function<void(InputAction&)> undo;
        float undone; // throttle after the undo
    };
    // Builds a step that presses the given key. The inner lambda keeps the pointer itself, which
    // is fine for the string literals used here but would not be for a temporary string.
    const auto key = [this](const char* k) { return [this, k](InputAction&) { input().keyboard().setKey(k, true); }; };
    const auto trigger = [this](InputAction&) { input().gamepad().setValue("rightTrigger", 0.6f); };
    // The undo values differ for a reason. A captured keyboard or a disabled gamepad keeps its
    // state, so 1.0 and 0.6 return. Unplugging forgets the trigger, so it reads 0 after
    // reconnecting. Once the override is gone, the binding listens to "w" again, which nobody
    // holds, and reads 0 although "t" is still down.
    const Case cases[] = {
        {"keyboard taken by a text field", key("w"), [this](InputAction&) { input().captureKeyboard(); }, 0.0f,
         [this](InputAction&) { input().releaseKeyboard(); }, 1.0f},
        {"gamepad disabled", trigger, [this](InputAction&) { input().gamepad().setEnabled(false); }, 0.0f,
         [this](InputAction&) { input().gamepad().setEnabled(true); }, 0.6f},
        {"gamepad unplugged", trigger, [this](InputAction&) { input().gamepad().setConnected(false); }, 0.0f,
         [this](InputAction&) { input().gamepad().setConnected(true); }, 0.0f},
        {"binding moved onto a held key", key("t"),
         [this](InputAction& a) { ASSERT_TRUE(a.applyBindingOverride(bindingWithPath(a, "<Keyboard>/w"), "<Keyboard>/t")); },
         1.0f, [this](InputAction& a) { a.removeBindingOverride(bindingWithPath(a, "<Keyboard>/w")); }, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lets go of whatever the previous row left held, captured or switched off.
        input().reset();
        InputAction& throttle = action("Vehicle/Throttle");
        throttle.enable();
        c.hold(throttle);
        // The second frame brings no new input, so the change is made to an action that has
        // already settled on its held value.
        frames(2);
        // Used in the failure message alone, to tell a change that was ignored from a control that
        // never registered.
        const float held = throttle.readFloat();
        c.change(throttle);
        frames(1);
        EXPECT_FLOAT_EQ(throttle.readFloat(), c.changed) << "held at " << held;
        // A change on another device must not hide the first one either.
        input().pointer().addDelta({3, 0});
        frames(1);
        c.undo(throttle);
        frames(1);
        EXPECT_FLOAT_EQ(throttle.readFloat(), c.undone);
        // Ends the action's run, so the next row enables it afresh.
        throttle.disable();
    }
}

TEST_F(InputTest, StickDeadzoneAndLookScale) {
    InputAction& steer = action("Vehicle/Steering");
    InputAction& look = action("Camera/MouseInput");
    steer.enable();
    look.enable();
    struct Case {
        float stick;
        float steer;
    };
    // The range outside the dead zone is stretched rather than just cut off: 0.1 reads as 0, 0.525
    // as 0.5 and full tilt still as 1. The sign is kept, so both sides of the stick behave alike.
    for (const Case c : {Case{0.1f, 0.0f}, Case{-0.1f, 0.0f}, Case{0.525f, 0.5f}, Case{-1.0f, -1.0f}}) {
        input().gamepad().setAxis("leftStick", {c.stick, 0.0f});
        frames(1);
        EXPECT_NEAR(steer.readFloat(), c.steer, 1e-5f) << c.stick;
    }
    input().gamepad().setAxis("rightStick", {0.0f, 1.0f});
    frames(1);
    // Full tilt on the stick's y axis comes out as 4 through the scale authored on this binding.
    EXPECT_NEAR(look.readVec2().y, 4.0f, 1e-5f);
}

// Composite kinds, part names and processors are taken from the data once,
// whatever their case, and a part rebound later still feeds its own side.
TEST_F(InputTest, CompositePartsAndProcessorsKeepTheirMeaningAcrossCaseAndRebinds) {
    // Builds a binding from the fields these cases vary. A composite parent is made with part set
    // to false and an empty path, and its kind is filled in afterwards.
    auto binding = [](std::string id, std::string name, std::string path, bool part,
                      std::vector<InputProcessor> processors = {}) {
        InputBinding b;
        b.id = std::move(id);
        b.name = std::move(name);
        b.path = std::move(path);
        b.isPartOfComposite = part;
        b.processors = std::move(processors);
        return b;
    };
    // The processor sits on the parent, so it acts on the combined vector and not on a single key.
    InputBinding move = binding("move", "Move", "", false, {{"Invert", 1.0f, 0.0f, 1.0f}});
    move.composite = "2dvector";
    InputBinding axis = binding("axis", "Axis", "", false);
    axis.composite = "1DAXIS";
    // A parent stands first and its parts follow directly behind it. The part names are written in
    // mixed case to show that "UP", "Down" and "left" each still find their side.
    InputActionData moveAction{"Move", InputActionType::Value, "Vector2",
                               {move, binding("up", "UP", "<Keyboard>/i", true),
                                binding("down", "Down", "<Keyboard>/k", true),
                                binding("left", "left", "<Keyboard>/j", true),
                                binding("right", "Right", "<Keyboard>/l", true)}};
    InputActionData axisAction{"Axis", InputActionType::Value, "Axis",
                               {axis, binding("neg", "Negative", "<Keyboard>/z", true),
                                binding("pos", "POSITIVE", "<Keyboard>/x", true, {{"SCALE", 0.5f, 0.0f, 1.0f}})}};
    // A local asset, separate from the authored one. Its actions listen to the same shared
    // keyboard, so they are disabled at the end before the asset is destroyed.
    InputActionAsset own;
    own.setMapsData({InputActionMapData{"Test", {moveAction, axisAction}}});
    InputAction& moveIt = *own.findAction("Test/Move");
    InputAction& axisIt = *own.findAction("Test/Axis");
    moveIt.enable();
    axisIt.enable();
    Keyboard& kb = input().keyboard();

    struct Case {
        const char* key;
        Vec2 move;  // inverted by the composite's processor
        float axis; // positive side halved by its part's processor
    };
    // Pressing "i" drives up, which is (0, 1), and the inversion gives (0, -1). Pressing "x" gives
    // 1 times 0.5, so 0.5, while "z" gives a full -1 because the scale belongs to the positive
    // part alone.
    for (const Case& c : {Case{"i", {0, -1}, 0}, Case{"k", {0, 1}, 0}, Case{"j", {1, 0}, 0}, Case{"l", {-1, 0}, 0},
                          Case{"z", {0, 0}, -1}, Case{"x", {0, 0}, 0.5f}}) {
        kb.setKey(c.key, true);
        frames(1);
        EXPECT_NEAR(moveIt.readVec2().x, c.move.x, 1e-6f) << c.key;
        EXPECT_NEAR(moveIt.readVec2().y, c.move.y, 1e-6f) << c.key;
        EXPECT_NEAR(axisIt.readFloat(), c.axis, 1e-6f) << c.key;
        // Released before the next row, otherwise the sides would add up and "i" together with "k"
        // would read as zero.
        kb.setKey(c.key, false);
        frames(1);
    }

    // "up" moves to another key: the new key drives up, the old one nothing.
    moveIt.disable();
    // The override replaces the path and leaves the part's name alone, and it is the name that
    // decides which side the key feeds.
    ASSERT_TRUE(moveIt.applyBindingOverride(moveIt.bindingIndexOf("up"), "<Keyboard>/u"));
    moveIt.enable();
    kb.setKey("i", true);
    frames(1);
    EXPECT_EQ(moveIt.readVec2(), Vec2::zero());
    kb.setKey("i", false);
    kb.setKey("u", true);
    frames(1);
    // The new key goes the same way as the old one did: up is (0, 1), inverted to -1 on y.
    EXPECT_NEAR(moveIt.readVec2().y, -1.0f, 1e-6f);
    kb.setKey("u", false);
    frames(1);
    moveIt.disable();
    axisIt.disable();
}

TEST_F(InputTest, ButtonPerformsAtThePressPointAndCancelsOnRelease) {
    InputAction& up = action("Vehicle/Gear Shift Up");
    // Puts an analogue trigger on a Button action, so that values between 0 and 1 can be stepped
    // through; a key could give no more than the two ends.
    ASSERT_TRUE(up.applyBindingOverride(bindingWithPath(up, "<Keyboard>/e"), "<Gamepad>/rightTrigger"));
    up.enable();
    PhaseCounter count(up);
    // The three counts are running totals since the counter was created, not changes per step.
    struct Step {
        float trigger;
        int started;
        int performed;
        int cancelled;
    };
    // Any value above zero starts the action, and it performs on the way from 0.4 to 0.6. Falling
    // back to 0.45 doesn't cancel, yet 0.2 does, so the release point lies below the press point.
    // A trigger trembling around the press point therefore causes no repeated shifts, and the rise
    // to 0.9 is no new press either.
    const Step steps[] = {
        {0.4f, 1, 0, 0},  {0.6f, 1, 1, 0}, {0.45f, 1, 1, 0}, {0.9f, 1, 1, 0}, {0.2f, 1, 1, 1},
        {0.1f, 1, 1, 1}, // resting above zero after a release starts nothing
        {0.7f, 2, 2, 1}, // a new press does
        {0.0f, 2, 2, 2},
    };
    for (const Step& s : steps) {
        input().gamepad().setValue("rightTrigger", s.trigger);
        frames(1);
        EXPECT_EQ(count.started, s.started) << s.trigger;
        EXPECT_EQ(count.performed, s.performed) << s.trigger;
        EXPECT_EQ(count.cancelled, s.cancelled) << s.trigger;
    }
}

TEST_F(InputTest, DisabledActionReadsNothingAndDoesNotFire) {
    InputAction& throttle = action("Vehicle/Throttle");
    throttle.enable();
    PhaseCounter count(throttle);
    input().keyboard().setKey("w", true);
    frames(1);
    ASSERT_EQ(count.performed, 1);

    throttle.disable(); // in progress: cancelled once
    // No frame has run since disable(), so the cancel is sent from within that call and not at the
    // next update.
    EXPECT_EQ(count.cancelled, 1);
    EXPECT_FLOAT_EQ(throttle.readFloat(), 0.0f);
    EXPECT_EQ(throttle.phase(), InputActionPhase::Disabled);
    // The key goes up and down again while the action is off. The device follows, the action
    // doesn't, and the key ends up held for the step below.
    input().keyboard().setKey("w", false);
    input().keyboard().setKey("w", true);
    frames(2);
    EXPECT_EQ(count.performed, 1);
    EXPECT_FLOAT_EQ(throttle.readFloat(), 0.0f);

    throttle.enable(); // a held pedal is picked up again
    // One update is enough for a Value action to perform from a control that was pressed before it
    // was enabled. Button actions behave differently, as the next test shows.
    frames(1);
    EXPECT_EQ(count.performed, 2);
    EXPECT_FLOAT_EQ(throttle.readFloat(), 1.0f);
}

TEST_F(InputTest, ButtonHeldWhenEnabledWaitsForARelease) {
    // Pressed and processed before the action is enabled, so from the action's view the key has
    // been down all along.
    input().keyboard().setKey("v", true);
    frames(1);
    InputAction& camera = action("Camera/Change Camera");
    camera.enable();
    PhaseCounter count(camera);
    frames(2);
    // Without this rule, a key that opens a menu or finishes a rebind would also fire an action
    // enabled while it is still down.
    EXPECT_EQ(count.performed, 0);
    input().keyboard().setKey("v", false);
    frames(1);
    input().keyboard().setKey("v", true);
    frames(1);
    EXPECT_EQ(count.performed, 1);
    // The first release belongs to a press the action never reported, so it isn't reported either,
    // and the second press is still held here.
    EXPECT_EQ(count.cancelled, 0);
}

TEST_F(InputTest, HandlerThatDisablesItsActionStopsItCleanly) {
    InputAction& hold = action("Camera/Hold");
    hold.enable();
    int performed = 0;
    // Disables the action between started and performed of a single press. The update must look at
    // the action again after the handler and not send the phase it was about to send.
    hold.started.subscribe(this, [&](auto&) { hold.disable(); });
    hold.performed.subscribe(this, [&](auto&) { ++performed; });
    input().pointer().setButton("rightButton", true);
    frames(1);
    EXPECT_EQ(performed, 0);
    EXPECT_FALSE(hold.enabled());
    // Both handlers refer to locals of this test, so they go before the locals do.
    hold.started.unsubscribe(this);
    hold.performed.unsubscribe(this);
}

// One key drives an action of each of two assets; the first one's handler
// destroys the second asset in the middle of the walk over the actions. A
// walk that still reached the destroyed action would read freed memory (the
// sanitized build fails on it) or start it.
TEST_F(InputTest, AnActionDestroyedByAnEarlierHandlerIsNotEvaluated) {
    // Makes an asset with a single Value action on "q". The map name goes into the binding id,
    // which keeps the ids of the two assets apart.
    auto makeAsset = [](const char* map) {
        InputBinding key;
        key.id = std::string(map) + "-q";
        key.path = "<Keyboard>/q";
        auto made = std::make_unique<InputActionAsset>();
        made->setMapsData({InputActionMapData{map, {InputActionData{"Act", InputActionType::Value, "Axis", {key}}}}});
        return made;
    };
    // Held by unique_ptr so that a handler can destroy one of the assets at a chosen moment.
    std::unique_ptr<InputActionAsset> first = makeAsset("First");
    std::unique_ptr<InputActionAsset> second = makeAsset("Second");
    InputAction& early = *first->findAction("First/Act");
    InputAction& late = *second->findAction("Second/Act");
    early.enable();
    late.enable();
    int lateStarted = 0;
    late.started.subscribe(this, [&](auto&) { ++lateStarted; });
    // Destroys the second asset together with its action and that action's subscriptions, while
    // the input system is still busy with the same key press.
    early.started.subscribe(this, [&](auto&) { second.reset(); });
    input().keyboard().setKey("q", true);
    frames(1);
    EXPECT_EQ(second, nullptr);
    // This also depends on the first asset's action being evaluated first. In the other order the
    // second action would start before it is destroyed, and the count would be 1.
    EXPECT_EQ(lateStarted, 0);
    EXPECT_FLOAT_EQ(early.readFloat(), 1.0f);
    input().keyboard().setKey("q", false);
    frames(1);
    // The other action went away with its asset, so there is just this one handler to remove.
    early.started.unsubscribe(this);
}

// ---- devices ----------------------------------------------------------------------

TEST_F(InputTest, PointerDeltaIsTheFramesSumAndResetsEachFrame) {
    InputAction& look = action("Camera/MouseInput");
    look.enable();
    PhaseCounter count(look);
    // Two movements before one update are added up, (3, 4) plus (1, 1) giving (4, 5), so fast
    // mouse reports are not lost between frames.
    input().pointer().addDelta({3.0f, 4.0f});
    input().pointer().addDelta({1.0f, 1.0f});
    frames(1);
    EXPECT_EQ(look.readVec2(), Vec2(4.0f, 5.0f));
    EXPECT_EQ(input().pointer().delta(), Vec2(4.0f, 5.0f));
    frames(1);
    // Nothing was moved in this frame, so the delta falls back to zero by itself. The action sees
    // that as its control returning to rest, hence the single cancel below.
    EXPECT_EQ(look.readVec2(), Vec2(0.0f, 0.0f));
    EXPECT_EQ(count.cancelled, 1);
}

TEST_F(InputTest, UnknownControlsAreRefusedWithAWarning) {
    input().keyboard().setKey("warp", true);
    input().gamepad().setAxis("leftStick/x", {1.0f, 0.0f}); // derived, not settable
    frames(1);
    // One warning per refused call: the unknown key name, and the stick component, which is
    // computed from "leftStick" and can't be fed directly.
    EXPECT_EQ(log.count(LogLevel::Warning), 2u);
    // The refused value of 1 on x has not slipped through to the direction derived from that axis.
    EXPECT_FALSE(input().gamepad().isPressed("leftStick/right"));
}

TEST_F(InputTest, DpadAndStickDirectionsDeriveFromTheirSources) {
    Gamepad& pad = input().gamepad();
    pad.setButton("dpad/up", true);
    pad.setButton("dpad/left", true);
    pad.setAxis("leftStick", {-0.8f, 0.0f});
    frames(1);
    // The two pressed directions combine into (-1, 1); the vector isn't shortened to unit length.
    EXPECT_EQ(pad.readVec2("dpad"), Vec2(-1.0f, 1.0f));
    EXPECT_TRUE(pad.wasPressedThisFrame("leftStick/left"));
    // A direction reads as a positive amount on its own side: x at -0.8 is 0.8 to the left, and
    // the opposite direction stays at 0 and doesn't go negative.
    EXPECT_FLOAT_EQ(pad.readFloat("leftStick/left"), 0.8f);
    EXPECT_FLOAT_EQ(pad.readFloat("leftStick/right"), 0.0f);
}

TEST_F(InputTest, TouchesReportTheirPhasesFrameByFrame) {
    Touchscreen& touches = input().touches();
    touches.begin(7, {10.0f, 10.0f});
    frames(1);
    // Fatal, because the lines below take the touch at index 0. The index is the place in the
    // list, while 7 is the finger's id.
    ASSERT_EQ(touches.touchCount(), 1u);
    EXPECT_EQ(touches.touch(0).phase, TouchPhase::Began);
    EXPECT_EQ(touches.touch(0).fingerId, 7);
    touches.move(7, {15.0f, 12.0f});
    frames(1);
    EXPECT_EQ(touches.touch(0).phase, TouchPhase::Moved);
    // The distance since the previous position, (15 - 10, 12 - 10). The following frame brings no
    // movement and turns the phase to Stationary.
    EXPECT_EQ(touches.touch(0).delta, Vec2(5.0f, 2.0f));
    frames(1);
    EXPECT_EQ(touches.touch(0).phase, TouchPhase::Stationary);
    // An ended touch stays in the list for one more frame with the phase Ended, so code that polls
    // once per frame can see the lift, and it is removed in the frame after.
    touches.end(7, {15.0f, 12.0f});
    frames(1);
    EXPECT_EQ(touches.touch(0).phase, TouchPhase::Ended);
    frames(1);
    EXPECT_EQ(touches.touchCount(), 0u);
    EXPECT_EQ(touches.findTouch(7), nullptr);
}

TEST_F(InputTest, AccelerometerReadsOnlyWhileEnabled) {
    Accelerometer& acc = input().accelerometer();
    EXPECT_FALSE(acc.connected());
    // A reading marks the sensor as connected even though it is switched off; the value is stored
    // but reads as zero for now.
    acc.setAcceleration({0.25f, -1.0f, 0.0f});
    frames(1);
    EXPECT_TRUE(acc.connected());
    EXPECT_EQ(acc.acceleration(), Vec3::zero());
    acc.setEnabled(true);
    // No frame or new reading lies between enabling and this check: the stored value simply
    // becomes visible.
    EXPECT_EQ(acc.acceleration(), Vec3(0.25f, -1.0f, 0.0f));
}

// ---- layouts --------------------------------------------------------------------

TEST_F(InputTest, LayoutInheritance) {
    struct Case {
        const char* first;
        const char* second;
        bool based;
    };
    // The relation includes the layout itself, reaches through several levels and ignores case. It
    // runs one way, from model to base, and a name unknown on either side gives false instead of
    // an error.
    const Case cases[] = {
        {"DualSenseGamepadHID", "Gamepad", true},
        {"DualSenseGamepadHID", "DualSenseGamepadHID", true},
        {"DualSenseGamepadHID", "DualShockGamepad", true},
        {"dualsensegamepadhid", "gamepad", true},
        {"Gamepad", "DualSenseGamepadHID", false},
        {"XInputController", "DualSenseGamepadHID", false},
        {"Mouse", "Pointer", true},
        {"Keyboard", "Gamepad", false},
        {"NoSuchPad", "Gamepad", false},
        {"Gamepad", "NoSuchPad", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputSystem::isFirstLayoutBasedOnSecond(c.first, c.second), c.based) << c.first << " / " << c.second;
}

TEST_F(InputTest, RegisteredModelBindsThroughItsBase) {
    // The set of layouts belongs to the class, not to a test, so the layout may still be
    // registered if this test runs again in the same process.
    if (!InputSystem::hasLayout("TestRacingWheelPad")) {
        ASSERT_TRUE(InputSystem::registerLayout("TestRacingWheelPad", "Gamepad", {{"buttonSouth", "Pedal"}}));
    }
    // A base has to be known before something can be built on it.
    EXPECT_FALSE(InputSystem::registerLayout("Other", "NoSuchBase"));
    ASSERT_TRUE(input().gamepad().setLayout("TestRacingWheelPad"));
    // The gamepad takes a layout that is based on its own and refuses others. The refusal leaves
    // the earlier layout in place, which the label checked at the end depends on.
    EXPECT_FALSE(input().gamepad().setLayout("Keyboard"));
    InputAction& nos = action("Vehicle/NOS");
    nos.enable();
    input().gamepad().setButton("buttonSouth", true);
    frames(1);
    EXPECT_FLOAT_EQ(nos.readFloat(), 1.0f);
    // The binding is written for "<Gamepad>" in general, but the label comes from the connected
    // model: its own name for the button replaces the base layout's.
    EXPECT_EQ(nos.getBindingDisplayString(bindingWithPath(nos, "<Gamepad>/buttonSouth")), "Pedal");
}

// ---- display strings ------------------------------------------------------------

TEST_F(InputTest, DisplayStringsWithLayoutAndControlPath) {
    InputAction& throttle = action("Vehicle/Throttle");
    InputAction& steer = action("Vehicle/Steering");
    InputAction& low = action("Vehicle/Low Beam Lights");
    // Both strings are reused across the calls below, so the checks for empty show that a call
    // clears old contents and doesn't just leave them untouched.
    std::string layout, path;

    EXPECT_EQ(throttle.getBindingDisplayString(bindingWithPath(throttle, "<Keyboard>/w"), &layout, &path), "W");
    EXPECT_EQ(layout, "Keyboard");
    EXPECT_EQ(path, "w");
    EXPECT_EQ(throttle.getBindingDisplayString(bindingWithPath(throttle, "<Keyboard>/upArrow")), "Up Arrow");
    EXPECT_EQ(throttle.getBindingDisplayString(bindingWithPath(throttle, "<Gamepad>/rightTrigger"), &layout, &path),
              "Right Trigger");
    EXPECT_EQ(layout, "Gamepad");
    EXPECT_EQ(path, "rightTrigger");
    EXPECT_EQ(low.getBindingDisplayString(bindingWithPath(low, "<Gamepad>/dpad/up"), &layout, &path), "D-Pad Up");
    EXPECT_EQ(path, "dpad/up");

    // A composite shows its parts; it has no single control.
    EXPECT_EQ(steer.getBindingDisplayString(0, &layout, &path), "A/D");
    // The previous call left "Gamepad" and "dpad/up" behind. A composite has no single control to
    // name, so both have to be emptied.
    EXPECT_TRUE(layout.empty());
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(steer.getBindingDisplayString(1), "A");
    // An index past the end is no error: the text is empty and the layout is cleared.
    EXPECT_EQ(steer.getBindingDisplayString(99, &layout), "");
    EXPECT_TRUE(layout.empty());

    // Overrides show, unless asked for the authored binding.
    const int w = bindingWithPath(throttle, "<Keyboard>/w");
    // The index was found through the authored path and stays valid, since an override changes
    // neither the position nor the authored path.
    ASSERT_TRUE(throttle.applyBindingOverride(w, "<Keyboard>/leftCtrl"));
    EXPECT_EQ(throttle.getBindingDisplayString(w), "Left Control");
    // Both output pointers may be null when the caller wants the text alone.
    EXPECT_EQ(throttle.getBindingDisplayString(w, nullptr, nullptr, InputBindingDisplayOptions::IgnoreBindingOverrides),
              "W");
    EXPECT_EQ(throttle.getBindingDisplayString(w, nullptr, nullptr, InputBindingDisplayOptions::DontOmitDevice),
              "Left Control [Keyboard]");
}

TEST_F(InputTest, ConnectedPadModelNamesTheLayoutAndItsButtons) {
    InputAction& nos = action("Vehicle/NOS");
    const int south = bindingWithPath(nos, "<Gamepad>/buttonSouth");
    ASSERT_TRUE(input().gamepad().setLayout("DualSenseGamepadHID"));
    std::string layout, path;
    // Not connected yet: the path's own layout.
    EXPECT_EQ(nos.getBindingDisplayString(south, &layout, &path), "Button South");
    EXPECT_EQ(layout, "Gamepad");
    // From here on the connected model decides the label and the layout name. The path stays
    // "buttonSouth", so the same binding can be shown with the right symbol for each pad.
    input().gamepad().setConnected(true);
    EXPECT_EQ(nos.getBindingDisplayString(south, &layout, &path), "Cross");
    EXPECT_EQ(layout, "DualSenseGamepadHID");
    EXPECT_EQ(path, "buttonSouth");
    EXPECT_TRUE(InputSystem::isFirstLayoutBasedOnSecond(layout, "Gamepad"));
}

// ---- overrides ------------------------------------------------------------------

TEST_F(InputTest, OverridesSurviveASaveRemoveLoadRoundTrip) {
    InputAction& throttle = action("Vehicle/Throttle");
    const int w = bindingWithPath(throttle, "<Keyboard>/w");
    ASSERT_TRUE(throttle.applyBindingOverride(w, "<Keyboard>/k"));
    EXPECT_EQ(throttle.bindings()[static_cast<size_t>(w)].effectivePath(), "<Keyboard>/k");

    // Taken while the override is active; removing everything afterwards proves that the load
    // below restores it from the text and not from leftover state.
    const std::string saved = asset->saveBindingOverridesAsJson();
    asset->removeAllBindingOverrides();
    EXPECT_EQ(throttle.bindings()[static_cast<size_t>(w)].effectivePath(), "<Keyboard>/w");
    EXPECT_FALSE(throttle.bindings()[static_cast<size_t>(w)].hasOverride());

    ASSERT_TRUE(asset->loadBindingOverridesFromJson(saved));
    // Loading fills the override and leaves the authored path as it was, which is what makes it
    // possible to go back to the default later.
    EXPECT_EQ(throttle.bindings()[static_cast<size_t>(w)].overridePath, "<Keyboard>/k");
    EXPECT_EQ(throttle.bindings()[static_cast<size_t>(w)].path, "<Keyboard>/w");
    // Saving what was just loaded gives the identical text, so repeated saves and loads don't
    // alter it.
    EXPECT_EQ(asset->saveBindingOverridesAsJson(), saved);

    // The override drives the action, the authored key no longer does.
    throttle.enable();
    input().keyboard().setKey("w", true);
    frames(1);
    EXPECT_FLOAT_EQ(throttle.readFloat(), 0.0f);
    input().keyboard().setKey("k", true);
    frames(1);
    EXPECT_FLOAT_EQ(throttle.readFloat(), 1.0f);
}

TEST_F(InputTest, EmptyOverrideTextKeepsTheBindings) {
    InputAction& brake = action("Vehicle/Brake");
    ASSERT_TRUE(brake.applyBindingOverride(0, "<Keyboard>/j"));
    const std::string before = asset->saveBindingOverridesAsJson();
    // Blank text means there is nothing to load. It succeeds and keeps the current overrides,
    // unlike a valid document, which by default replaces them.
    EXPECT_TRUE(asset->loadBindingOverridesFromJson(""));
    EXPECT_TRUE(asset->loadBindingOverridesFromJson("  \n"));
    EXPECT_EQ(asset->saveBindingOverridesAsJson(), before);
    asset->removeAllBindingOverrides();
    EXPECT_TRUE(asset->loadBindingOverridesFromJson(""));
    // With no overrides the result is still a complete document with an empty list, not an empty
    // text.
    EXPECT_EQ(asset->saveBindingOverridesAsJson(), "{\"bindings\":[]}");
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
}

TEST_F(InputTest, BadOverrideTextIsRefusedWholeAndLogged) {
    InputAction& brake = action("Vehicle/Brake");
    InputAction& throttle = action("Vehicle/Throttle");
    ASSERT_TRUE(brake.applyBindingOverride(0, "<Keyboard>/j"));
    // An override is already in place, so a refused load can be shown to have neither added nor
    // removed anything.
    const std::string before = asset->saveBindingOverridesAsJson();
    const std::string goodId = throttle.bindings()[0].id;
    // Saved entries name a binding by its id, not by action and index. This entry is valid by
    // itself, so if it shows up after a refused load, the text was applied piece by piece.
    const std::string goodEntry = "{\"id\":\"" + goodId + "\",\"path\":\"<Keyboard>/k\"}";

    struct Case {
        const char* what;
        std::string text;
        const char* logged;
    };
    // The cases run from text that can't be parsed, through JSON of the wrong shape, to
    // well-formed entries that make no sense: an unknown id, an unknown control, and a composite
    // parent, which has no control of its own to replace.
    const Case cases[] = {
        {"not json", "{\"bindings\": [", "not valid JSON"},
        {"not an object", "[1, 2]", "no \"bindings\" list"},
        {"bindings not a list", "{\"bindings\": 3}", "no \"bindings\" list"},
        {"entry without path", "{\"bindings\": [{\"id\": \"" + goodId + "\"}]}", "without a text"},
        // A good entry before the bad one is not applied either.
        {"unknown id", "{\"bindings\": [" + goodEntry + ", {\"id\": \"no-such-id\", \"path\": \"<Keyboard>/k\"}]}",
         "unknown binding id 'no-such-id'"},
        {"unknown control", "{\"bindings\": [{\"id\": \"" + goodId + "\", \"path\": \"<Keyboard>/warp\"}]}",
         "names no known control"},
        {"composite", "{\"bindings\": [{\"id\": \"" + action("Vehicle/Steering").bindings()[0].id +
                          "\", \"path\": \"<Keyboard>/k\"}]}",
         "composite"},
    };
    for (const Case& c : cases) {
        // Cleared per row, so that the count of 1 belongs to this text alone.
        log.clear();
        EXPECT_FALSE(asset->loadBindingOverridesFromJson(c.text)) << c.what;
        EXPECT_EQ(log.count(LogLevel::Error), 1u) << c.what;
        // Fatal, because back() on an empty list is undefined behaviour.
        ASSERT_FALSE(log.entries().empty()) << c.what;
        EXPECT_NE(log.entries().back().message.find(c.logged), std::string::npos)
            << c.what << ": " << log.entries().back().message;
        // Comparing the whole saved text covers every binding at once, including the valid entry
        // that stood before the bad one.
        EXPECT_EQ(asset->saveBindingOverridesAsJson(), before) << c.what;
    }
}

TEST_F(InputTest, LoadingReplacesOrMergesOverrides) {
    InputAction& brake = action("Vehicle/Brake");
    InputAction& throttle = action("Vehicle/Throttle");
    ASSERT_TRUE(throttle.applyBindingOverride(0, "<Keyboard>/k"));
    const std::string throttleOnly = asset->saveBindingOverridesAsJson();
    asset->removeAllBindingOverrides();
    ASSERT_TRUE(brake.applyBindingOverride(0, "<Keyboard>/j"));

    // With false the loaded entries are added to the present ones: the brake keeps its "j" and the
    // throttle gets its "k".
    ASSERT_TRUE(asset->loadBindingOverridesFromJson(throttleOnly, false));
    EXPECT_TRUE(brake.bindings()[0].hasOverride());
    EXPECT_TRUE(throttle.bindings()[0].hasOverride());
    // By default the text is the complete state. The brake isn't mentioned in it and so returns to
    // its authored key.
    ASSERT_TRUE(asset->loadBindingOverridesFromJson(throttleOnly));
    EXPECT_FALSE(brake.bindings()[0].hasOverride());
    EXPECT_TRUE(throttle.bindings()[0].hasOverride());
}

TEST_F(InputTest, OverrideChangesAreAnnouncedForTheActionOrTheAsset) {
    std::vector<InputActionChangeEvent> changes;
    // Other kinds of change pass through this event as well, so the handler keeps just the ones
    // about bindings. Teardown removes the subscription.
    InputSystem::onActionChange.subscribe(this, [&](const InputActionChangeEvent& e) {
        if (e.change == InputActionChange::BoundControlsChanged) changes.push_back(e);
    });
    InputAction& throttle = action("Vehicle/Throttle");
    InputAction& look = action("Camera/Look Back");
    ASSERT_TRUE(throttle.applyBindingOverride(0, "<Keyboard>/k"));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].concerns(throttle));
    EXPECT_FALSE(changes[0].concerns(look));

    EXPECT_FALSE(throttle.applyBindingOverride(0, "<Keyboard>/warp")); // refused: no notice
    EXPECT_EQ(changes.size(), 1u);

    // Clearing the whole asset sends a single notice for the asset, not one per binding. It
    // concerns "Look Back" too, although that action had no override, so a listener should ask
    // concerns() and not compare actions itself.
    asset->removeAllBindingOverrides();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1].asset, asset);
    EXPECT_TRUE(changes[1].concerns(look));
}

TEST_F(InputTest, CloneKeepsMapsBindingsAndOverrides) {
    ASSERT_TRUE(action("Vehicle/Throttle").applyBindingOverride(0, "<Keyboard>/k"));
    std::unique_ptr<InputActionAsset> copy = cloneAsset(*asset);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->findAction("Camera/MouseInput"), nullptr);
    // Equal text means more than equal keys: overrides are saved under the binding ids, so the
    // copy must have kept those ids as well.
    EXPECT_EQ(copy->saveBindingOverridesAsJson(), asset->saveBindingOverridesAsJson());
    EXPECT_FALSE(copy->enabled());
}

// ---- interactive rebinding -------------------------------------------------------

class InputRebindTest : public InputTest {
protected:
    // A rebinding of one binding, the way a rebinding row drives it.
    std::shared_ptr<RebindingOperation> rebind(InputAction& a, int index) {
        // An operation refuses to start on an enabled action, so it is switched off here and the
        // callbacks below switch it on again.
        a.disable();
        auto op = performInteractiveRebinding(a, index);
        // The operation is passed in as an argument and not captured. A callback that held the
        // shared pointer would keep its own operation alive for good.
        op->onComplete([this](RebindingOperation& o) {
              ++completed;
              o.action()->enable();
          })
            .onCancel([this](RebindingOperation& o) {
                ++cancelledOps;
                // Unlike onComplete, a cancel may arrive without an action, hence the check.
                if (o.action()) o.action()->enable();
            });
        // The caller must keep this pointer: when the last one goes, the operation stops without
        // calling either callback.
        return op;
    }
    int completed = 0;
    int cancelledOps = 0;
};

TEST_F(InputRebindTest, CompletesOnTheNextMatchingKey) {
    InputAction& camera = action("Camera/Change Camera");
    const int v = bindingWithPath(camera, "<Keyboard>/v");
    std::vector<InputActionChangeEvent> changes;
    InputSystem::onActionChange.subscribe(this, [&](const InputActionChangeEvent& e) {
        if (e.change == InputActionChange::BoundControlsChanged) changes.push_back(e);
    });
    auto op = rebind(camera, v);
    // Mouse controls are left out, otherwise the click that opens a rebinding row could be taken
    // as the new binding.
    op->withControlsExcluding("<Mouse>").start();
    EXPECT_TRUE(op->running());
    EXPECT_EQ(op->expectedControlType(), "Button");

    input().pointer().setButton("leftButton", true); // excluded
    input().gamepad().setValue("rightTrigger", 0.3f); // below the press point
    frames(1);
    EXPECT_EQ(completed, 0);

    input().keyboard().setKey("k", true);
    frames(1);
    EXPECT_EQ(completed, 1);
    EXPECT_TRUE(op->completed());
    EXPECT_FALSE(op->running());
    // The result is given in the general "<Layout>/control" form, the same form the authored
    // bindings use, and is stored as an override.
    EXPECT_EQ(op->selectedControlPath(), "<Keyboard>/k");
    EXPECT_EQ(camera.bindings()[static_cast<size_t>(v)].overridePath, "<Keyboard>/k");
    // Applying the new key announces one change, so a list of bindings refreshes once.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(changes[0].concerns(camera));
    EXPECT_TRUE(camera.enabled());

    // The key that completed the rebind does not also fire the re-enabled action.
    PhaseCounter count(camera);
    // The completion callback has already enabled the action while "k" is still down, so the press
    // has to be ignored until the key is let go.
    frames(2);
    EXPECT_EQ(count.performed, 0);
    input().keyboard().setKey("k", false);
    frames(1);
    input().keyboard().setKey("k", true);
    frames(1);
    EXPECT_EQ(count.performed, 1);
}

TEST_F(InputRebindTest, CancelKeepsTheBindingAndReenablesTheAction) {
    InputAction& camera = action("Camera/Change Camera");
    const int v = bindingWithPath(camera, "<Keyboard>/v");
    auto op = rebind(camera, v);
    op->start();
    EXPECT_FALSE(camera.enabled());
    // The callback runs inside this call, which is why the results can be checked without a frame
    // in between.
    op->cancel();
    EXPECT_EQ(cancelledOps, 1);
    EXPECT_TRUE(op->cancelled());
    EXPECT_TRUE(camera.enabled());
    // A key pressed after the cancel must not be picked up by the finished operation.
    input().keyboard().setKey("k", true);
    frames(1);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(camera.bindings()[static_cast<size_t>(v)].hasOverride());
    op->cancel(); // not running: nothing
    EXPECT_EQ(cancelledOps, 1);
}

TEST_F(InputRebindTest, CancelThroughControlEndsWithoutRebinding) {
    InputAction& record = action("Optional/Record");
    auto op = rebind(record, 0);
    // Escape is a key that would itself match as a button, so it has to be tested as the cancel
    // control before it can count as a candidate.
    op->withCancelingThrough("<Keyboard>/escape").start();
    input().keyboard().setKey("escape", true);
    frames(1);
    EXPECT_EQ(cancelledOps, 1);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(record.bindings()[0].effectivePath(), "<Keyboard>/f5");
}

TEST_F(InputRebindTest, RefusesAnEnabledActionOrACompositeAndCancels) {
    InputAction& camera = action("Camera/Change Camera");
    camera.enable();
    // Made directly, not through the fixture's helper, because the helper would disable the action
    // and there would be nothing to refuse.
    auto op = performInteractiveRebinding(camera, 0);
    int cancels = 0;
    // The refusal is reported from inside start(), so the callback must be set beforehand. That is
    // why start() closes the chain.
    op->onCancel([&](RebindingOperation&) { ++cancels; }).start();
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(op->running());
    EXPECT_TRUE(log.contains(LogLevel::Error, "Cannot start interactive rebinding: action 'Camera/Change Camera' is "
                                              "enabled; disable it first"));

    InputAction& steer = action("Vehicle/Steering");
    // Steering was not enabled in this test, so what is refused here is index 0 itself, the
    // composite parent without a control of its own.
    auto composite = performInteractiveRebinding(steer, 0);
    composite->onCancel([&](RebindingOperation&) { ++cancels; }).start();
    EXPECT_EQ(cancels, 2);
}

TEST_F(InputRebindTest, ExpectedControlTypePicksTheMatchingPartOfAStick) {
    InputAction& steer = action("Vehicle/Steering");
    // A composite part wants a button-like control: the stick's left direction.
    auto part = rebind(steer, 1);
    EXPECT_EQ(part->expectedControlType(), "Button");
    part->start();
    // This one movement changes the stick, its x axis and its left direction together. The
    // expected type "Button" narrows that down to the direction.
    input().gamepad().setAxis("leftStick", {-0.9f, 0.0f});
    frames(1);
    EXPECT_EQ(part->selectedControlPath(), "<Gamepad>/leftStick/left");

    // An axis binding takes the stick's x axis.
    input().gamepad().setAxis("leftStick", {0.0f, 0.0f});
    // Lets the stick return to the centre before the next operation begins, so that its next
    // movement is a fresh one.
    frames(1);
    InputAction& throttle = action("Vehicle/Throttle");
    auto axis = rebind(throttle, 0);
    EXPECT_EQ(axis->expectedControlType(), "Axis");
    axis->start();
    // Tilted along y alone, so among the stick's axes it is y that gets chosen.
    input().gamepad().setAxis("leftStick", {0.0f, 0.7f});
    frames(1);
    EXPECT_EQ(axis->selectedControlPath(), "<Gamepad>/leftStick/y");
    EXPECT_EQ(completed, 2);
}

TEST_F(InputRebindTest, WalkingACompositeTakesOneKeyPerPart) {
    InputAction& steer = action("Vehicle/Steering");
    // Kept outside the function so that the callback can release it and the next round can put a
    // new operation in its place.
    std::shared_ptr<RebindingOperation> op;
    std::vector<std::string> bound;
    // A std::function and not a plain lambda, because the callback calls it again for the next
    // part. The index is captured by value there, since the parameter is gone by the time a key
    // arrives.
    std::function<void(int)> rebindPart = [&](int index) {
        steer.disable();
        op = performInteractiveRebinding(steer, index);
        op->onComplete([&, index](RebindingOperation& o) {
              // Read before the operation is released below. The lines after that release still
              // use the captured index, so the operation has to keep its callback alive until it
              // returns.
              bound.push_back(o.selectedControlPath());
              steer.enable();
              op.reset(); // the row releases its operation inside the callback
              // The walk goes on while the next binding is still a part. It started at 1 and ends
              // after 2, as the two recorded keys show, and doesn't run on into what follows.
              const size_t next = static_cast<size_t>(index) + 1;
              if (next < steer.bindings().size() && steer.bindings()[next].isPartOfComposite)
                  rebindPart(static_cast<int>(next));
          })
            .start();
    };
    rebindPart(1);
    input().keyboard().setKey("j", true); // one press binds one part only
    frames(1);
    // The second operation started while "j" was still down and must not take it. Queued in the
    // same frame as the new key, the release binds nothing either.
    input().keyboard().setKey("j", false);
    input().keyboard().setKey("l", true);
    frames(1);
    EXPECT_EQ(bound, (std::vector<std::string>{"<Keyboard>/j", "<Keyboard>/l"}));
    // The last callback released its operation and began no other.
    EXPECT_EQ(op, nullptr);
    EXPECT_EQ(steer.getBindingDisplayString(0), "J/L");
}

TEST_F(InputRebindTest, DroppingTheOperationStopsItSilently) {
    InputAction& camera = action("Camera/Change Camera");
    auto op = rebind(camera, 0);
    op->start();
    // Drops the last owner of a running operation, as a closing menu would. Neither callback runs,
    // so nothing enables the action again here.
    op.reset();
    input().keyboard().setKey("k", true);
    frames(1);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(cancelledOps, 0);
    EXPECT_FALSE(camera.bindings()[0].hasOverride());
}

} // namespace
