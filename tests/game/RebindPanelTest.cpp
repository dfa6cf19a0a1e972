// The rebinding panel: rows that show one binding each, replace it by the
// next control pressed (composites part by part), cancel without loss, reset
// to the authored bindings, and gamepad pictures in place of key names.
// The overrides reach the store through the scene manager and drive the car
// after a restart.

#include "HUDTestSupport.h"

#include "GamepadIconsSupport.h"
#include "Inputs/VEKO_InputManager.h"
#include "UI/VEKO_UI_RebindInput.h"
#include "UI/VEKO_UI_RebindInputReset.h"
#include "VEKO_GamepadIcons.h"

#include "platform/input/Input.h"
#include "platform/input/RebindingOperation.h"
#include "platform/render/Texture.h"
#include "platform/ui/Image.h"

#include <memory>
#include <string>

namespace {

using platform::InputAction;
using platform::InputActionAsset;
using platform::InputSystem;
using platform::LogLevel;
using platform::ui::Text;

// Gives null when no holder instance exists. SetUp asserts against that once, so the test bodies
// use the result unchecked, while TearDown has to test it again.
InputActionAsset* Asset() {
    const VEKO_InputActions* holder = VEKO_InputActions::Instance();
    return holder ? holder->inputActions : nullptr;
}

// The action asset is reached through one shared instance and outlives a test's scene, so this
// fixture strips the overrides on both sides of each test. Rows are assembled by hand from plain
// widgets, and key presses go through the shared input system, not through calls on the row.
class RebindPanelTest : public game_test::HUDTest {
protected:
    void SetUp() override {
        HUDTest::SetUp();
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_NE(Asset(), nullptr);
        Asset()->removeAllBindingOverrides();
        Asset()->enable();
    }
    void TearDown() override {
        if (InputActionAsset* a = Asset()) {
            a->removeAllBindingOverrides();
            a->disable();
        }
        HUDTest::TearDown();
    }

    // Borrowed pointers to the parts of one row. The icon is the only widget rowWithId does not
    // assign to the component; it merely sits beside the binding text under the name ICON_NAME.
    struct Row {
        VEKO_UI_RebindInput* rebind = nullptr;
        Text* label = nullptr;
        Text* binding = nullptr;
        platform::Object* overlay = nullptr;
        Text* prompt = nullptr;
        platform::ui::Image* icon = nullptr;
    };
    // A row for the binding of that action with that authored path (or the
    // composite named so), built inactive and then switched on.
    Row row(const char* actionName, const std::string& path, platform::Object* parent = nullptr) {
        InputAction* a = Asset()->findAction(actionName);
        EXPECT_NE(a, nullptr) << actionName;
        std::string id;
        // The loop does not stop at a hit, so if several bindings match, the last one supplies the
        // id.
        for (const platform::InputBinding& b : a->bindings())
            if (b.path == path || (b.isComposite() && b.name == path)) id = b.id;
        // An ASSERT cannot be used in a function that returns a value. With an empty id the row is
        // still built, and the test goes on with this failure recorded.
        EXPECT_FALSE(id.empty()) << actionName << " " << path;
        return rowWithId(actionName, id, parent);
    }
    // Takes the id unchecked, which lets a test build a row for a binding that does not exist.
    Row rowWithId(const char* actionName, const std::string& id, platform::Object* parent = nullptr) {
        Row r;
        platform::Object* o = element(parent, "Row");
        // The row stays off until its fields are set, so that whatever it does on being enabled
        // finds its action, id and widgets. Under a parent that is itself off, the row wakes only
        // when that parent is switched on.
        o->setActive(false);
        r.rebind = o->addComponent<VEKO_UI_RebindInput>();
        r.rebind->m_Action = actionName;
        r.rebind->m_BindingId = id;
        r.label = widget<Text>(o, "ActionLabel");
        platform::Object* holder = element(o, "Binding");
        r.binding = widget<Text>(holder, "BindingText");
        r.icon = widget<platform::ui::Image>(holder, VEKO_GamepadIcons::ICON_NAME);
        // Icon and overlay start hidden, so a test that finds one of them active knows the row
        // switched it on.
        r.icon->object().setActive(false);
        r.overlay = element(o, "Overlay");
        r.overlay->setActive(false);
        r.prompt = widget<Text>(r.overlay, "Prompt");
        r.rebind->m_ActionLabel = r.label;
        r.rebind->m_BindingText = r.binding;
        r.rebind->m_RebindOverlay = r.overlay;
        r.rebind->m_RebindText = r.prompt;
        o->setActive(true);
        return r;
    }
    // Each half of the press gets its own update, so the input system sees both the press and the
    // release. The key is up again on return, and the next call starts from a clear keyboard.
    static void key(const char* name) {
        InputSystem::instance().keyboard().setKey(name, true);
        InputSystem::instance().update();
        InputSystem::instance().keyboard().setKey(name, false);
        InputSystem::instance().update();
    }
    // Searches by the authored path, which an override leaves in place: after W is rebound to T,
    // the binding is still found under "<Keyboard>/w", with T in overridePath. The static fallback
    // exists because a reference is returned and must outlive the call.
    static const platform::InputBinding& binding(const char* action, const std::string& path) {
        for (const platform::InputBinding& b : Asset()->findAction(action)->bindings())
            if (b.path == path) return b;
        static platform::InputBinding none;
        ADD_FAILURE() << action << " has no binding " << path;
        return none;
    }
};

TEST_F(RebindPanelTest, ARowShowsItsBindingAndAnUnknownIdIsNamedAndLeftAlone) {
    Row throttle = row("Vehicle/Throttle", "<Keyboard>/w");
    EXPECT_EQ(throttle.label->text, "Throttle");
    EXPECT_EQ(throttle.binding->text, "W");

    // Cleared so that the error checked next can only come from the row with the unknown id.
    log.clear();
    Row lost = rowWithId("Vehicle/Throttle", "no-such-id");
    EXPECT_TRUE(log.contains(LogLevel::Error, "Cannot find binding with ID 'no-such-id' on 'Vehicle/Throttle'"));
    // Starting must give up before it switches the action off or shows the overlay, since no
    // operation would follow to undo either.
    lost.rebind->StartInteractiveRebind();
    EXPECT_EQ(lost.rebind->ongoingRebind(), nullptr);
    EXPECT_FALSE(lost.overlay->activeSelf());
    EXPECT_TRUE(Asset()->findAction("Vehicle/Throttle")->enabled()) << "an unresolved row leaves the action on";
}

TEST_F(RebindPanelTest, APressedKeyReplacesTheBindingAndACancelKeepsIt) {
    Row throttle = row("Vehicle/Throttle", "<Keyboard>/w");
    InputAction* action = Asset()->findAction("Vehicle/Throttle");
    // The handlers capture these counters by reference. The test ends with the row disabled and no
    // operation left that could still raise an event into them.
    int started = 0, stopped = 0;
    throttle.rebind->startRebindEvent().subscribe(this, [&](VEKO_UI_RebindInput&, platform::RebindingOperation&) { ++started; });
    throttle.rebind->stopRebindEvent().subscribe(this, [&](VEKO_UI_RebindInput&, platform::RebindingOperation&) { ++stopped; });

    // Cancelled: the binding stays and the action is back on.
    throttle.rebind->StartInteractiveRebind();
    EXPECT_TRUE(throttle.overlay->activeSelf());
    // The prompt names the kind of control the action expects: Axis for the throttle, Button for
    // the parts of the steering composite further down.
    EXPECT_EQ(throttle.prompt->text, "Waiting for Axis input...");
    EXPECT_FALSE(action->enabled()) << "rebinding needs the action off";
    key("escape");
    EXPECT_EQ(throttle.rebind->ongoingRebind(), nullptr);
    EXPECT_TRUE(action->enabled());
    EXPECT_FALSE(throttle.overlay->activeSelf());
    EXPECT_FALSE(binding("Vehicle/Throttle", "<Keyboard>/w").hasOverride());
    EXPECT_EQ(throttle.binding->text, "W");
    EXPECT_EQ(started, 1);
    EXPECT_EQ(stopped, 1);

    // Completed: the pressed key is the new binding; a click on the panel is not one.
    throttle.rebind->StartInteractiveRebind();
    platform::Mouse& mouse = InputSystem::instance().mouse();
    // Press and release are both fed through, so neither edge of the click may complete the
    // operation.
    mouse.setButton("leftButton", true);
    InputSystem::instance().update();
    mouse.setButton("leftButton", false);
    InputSystem::instance().update();
    EXPECT_NE(throttle.rebind->ongoingRebind(), nullptr) << "a mouse click is not a binding";
    key("t");
    EXPECT_EQ(binding("Vehicle/Throttle", "<Keyboard>/w").overridePath, "<Keyboard>/t");
    EXPECT_TRUE(action->enabled());
    EXPECT_FALSE(throttle.overlay->activeSelf());
    EXPECT_EQ(throttle.binding->text, "T");
    // The stop event is raised for a completed rebind as well as for a cancelled one, so listeners
    // cannot take it as a sign of success.
    EXPECT_EQ(stopped, 2);

    // Starting twice runs one operation; disabling the row drops it and
    // leaves the action on.
    throttle.rebind->StartInteractiveRebind();
    throttle.rebind->StartInteractiveRebind();
    // One start was cancelled, one completed, and the two calls just made count as third and
    // fourth. The stop count trails by one because the fourth operation is still running.
    EXPECT_EQ(started, 4);
    EXPECT_EQ(stopped, 3) << "the first operation was cancelled";
    throttle.rebind->object().setActive(false);
    EXPECT_EQ(throttle.rebind->ongoingRebind(), nullptr);
    EXPECT_TRUE(action->enabled());
}

// A composite asks for each part in turn with its own prefix; reset clears
// the parts.
TEST_F(RebindPanelTest, ACompositeIsReboundPartByPartAndResetClearsTheParts) {
    InputAction* steering = Asset()->findAction("Vehicle/Steering");
    const platform::InputBinding* composite = nullptr;
    for (const platform::InputBinding& b : steering->bindings())
        if (b.isComposite()) {
            composite = &b;
            break;
        }
    ASSERT_NE(composite, nullptr);
    // The row gets the id of the composite itself, not of a part; that is what makes it ask for
    // the parts one after another.
    Row steer = rowWithId("Vehicle/Steering", composite->id);
    const std::string before = steer.binding->text;
    EXPECT_EQ(before, "A/D");

    steer.rebind->StartInteractiveRebind();
    EXPECT_EQ(steer.prompt->text, "Binding 'negative'. Waiting for Button input...");
    key("j");
    // Completing a part must not close the overlay; it goes away only after the last part.
    EXPECT_TRUE(steer.overlay->activeSelf()) << "the next part follows";
    EXPECT_EQ(steer.prompt->text, "Binding 'positive'. Waiting for Button input...");
    key("k");
    EXPECT_FALSE(steer.overlay->activeSelf());
    EXPECT_EQ(steer.binding->text, "J/K");
    EXPECT_TRUE(steering->enabled());

    VEKO_UI_RebindInputReset* reset = element(nullptr, "Reset")->addComponent<VEKO_UI_RebindInputReset>();
    Row throttle = row("Vehicle/Throttle", "<Keyboard>/w");
    // Set directly on the action at index 0, bypassing the row, so reset is also tried on an
    // override that no interactive rebind produced.
    ASSERT_TRUE(Asset()->findAction("Vehicle/Throttle")->applyBindingOverride(0, "<Keyboard>/y"));
    // The empty entry stands between two rows on purpose: reset has to step over it and still
    // reach the throttle.
    reset->rebindInputs = {steer.rebind, nullptr, throttle.rebind};
    reset->OnClick();
    // Covers the composite and its parts alike, since an override left on a single part would keep
    // the old key working.
    for (const platform::InputBinding& b : steering->bindings()) EXPECT_FALSE(b.hasOverride()) << b.name;
    EXPECT_FALSE(binding("Vehicle/Throttle", "<Keyboard>/w").hasOverride());
    EXPECT_EQ(steer.binding->text, before);
    EXPECT_EQ(throttle.binding->text, "W");
}

// Without an overlay the binding label itself says it waits.
TEST_F(RebindPanelTest, WithoutAnOverlayTheLabelWaits) {
    Row nos = row("Vehicle/NOS", "<Keyboard>/leftShift");
    // Taken away after the row was switched on, so the row has to look at these fields when the
    // rebind starts and not rely on what it saw when enabled.
    nos.rebind->m_RebindOverlay = nullptr;
    nos.rebind->m_RebindText = nullptr;
    nos.rebind->StartInteractiveRebind();
    EXPECT_EQ(nos.binding->text, "<Waiting...>");
    key("m");
    EXPECT_EQ(nos.binding->text, "M");
}

TEST_F(RebindPanelTest, GamepadIconsTable) {
    game_test::IconSets sets;
    VEKO_GamepadIcons::GamepadIcons& icons = sets.xbox;
    struct Case {
        const char* path;
        const platform::Sprite* expected;
    };
    // Expected values are addresses of fields in the same icon set, so two pictures cannot be
    // confused even if their contents match. Both spellings of a trigger share one picture.
    // "leftStick/x" yields null although "leftStick" has a picture, so a path must match as a
    // whole and not by its beginning.
    const Case cases[] = {
        {"buttonSouth", &icons.buttonSouth},   {"buttonNorth", &icons.buttonNorth},
        {"buttonEast", &icons.buttonEast},     {"buttonWest", &icons.buttonWest},
        {"start", &icons.startButton},         {"select", &icons.selectButton},
        {"leftTrigger", &icons.leftTrigger},   {"leftTriggerButton", &icons.leftTrigger},
        {"rightTrigger", &icons.rightTrigger}, {"rightTriggerButton", &icons.rightTrigger},
        {"leftShoulder", &icons.leftShoulder}, {"rightShoulder", &icons.rightShoulder},
        {"dpad", &icons.dpad},                 {"dpad/up", &icons.dpadUp},
        {"dpad/down", &icons.dpadDown},        {"dpad/left", &icons.dpadLeft},
        {"dpad/right", &icons.dpadRight},      {"leftStick", &icons.leftStick},
        {"rightStick", &icons.rightStick},     {"leftStickPress", &icons.leftStickPress},
        {"rightStickPress", &icons.rightStickPress}, {"leftStick/x", nullptr},
        {"w", nullptr},                        {"", nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(icons.GetSprite(c.path), c.expected) << c.path;

    VEKO_GamepadIcons* picker = element(nullptr, "Icons")->addComponent<VEKO_GamepadIcons>();
    // The result points into the picker's own sets, and null means the layout has no pictures, in
    // which case a row keeps its text.
    EXPECT_EQ(picker->IconsFor("DualSenseGamepadHID"), &picker->ps4);
    EXPECT_EQ(picker->IconsFor("Gamepad"), &picker->xbox);
    EXPECT_EQ(picker->IconsFor("Keyboard"), nullptr);
    EXPECT_EQ(picker->IconsFor(""), nullptr);
}

// A plugged-in DualSense shows its picture for a gamepad binding and hides
// the text; a keyboard binding keeps its key name.
TEST_F(RebindPanelTest, APluggedInPadShowsItsPicturesAndTheKeyboardItsKeyNames) {
    platform::Gamepad& pad = InputSystem::instance().gamepad();
    // The pad is connected and given its layout before the panel is switched on, because the rows
    // choose between picture and text without any further prompting from the test.
    pad.setConnected(true);
    ASSERT_TRUE(pad.setLayout("DualSenseGamepadHID"));

    platform::Object* panel = element(nullptr, "Panel");
    panel->setActive(false);
    game_test::IconSets sets;
    VEKO_GamepadIcons* picker = panel->addComponent<VEKO_GamepadIcons>();
    picker->xbox = sets.xbox;
    picker->ps4 = sets.ps4;
    Row gamepadRow = row("Vehicle/NOS", "<Gamepad>/buttonSouth", panel);
    Row keyRow = row("Vehicle/NOS", "<Keyboard>/leftShift", panel);
    panel->setActive(true);

    EXPECT_FALSE(gamepadRow.binding->object().activeSelf());
    EXPECT_TRUE(gamepadRow.icon->object().activeSelf());
    // The image holds a sprite of its own, so its address says nothing; the shared texture shows
    // which set the picture came from.
    EXPECT_EQ(gamepadRow.icon->sprite.texture.get(), sets.ps4.buttonSouth.texture.get());
    EXPECT_TRUE(keyRow.binding->object().activeSelf());
    EXPECT_FALSE(keyRow.icon->object().activeSelf());

    // Rebound to a key: the text comes back.
    gamepadRow.rebind->StartInteractiveRebind();
    key("m");
    EXPECT_TRUE(gamepadRow.binding->object().activeSelf());
    EXPECT_FALSE(gamepadRow.icon->object().activeSelf());
    EXPECT_EQ(gamepadRow.binding->text, "M");
    // The pad belongs to the shared input system, so its layout and connection are put back for
    // whatever runs next.
    pad.setLayout("Gamepad");
    pad.setConnected(false);
}

// Throttle rebound from W to T in the panel is stored when the scene ends;
// after a restart T drives the car and W does not.
TEST_F(RebindPanelTest, AReboundThrottleSurvivesARestartAndDrives) {
    VEKO_InputManager::Instance();
    Row throttle = row("Vehicle/Throttle", "<Keyboard>/w");
    throttle.rebind->StartInteractiveRebind();
    key("t");
    ASSERT_EQ(binding("Vehicle/Throttle", "<Keyboard>/w").overridePath, "<Keyboard>/t");

    // The end of the scene stores the overrides; a new process starts from the authored bindings.
    runtime.reset();
    // Checked before the restart, so a failure to store is told apart from a failure to load. A
    // substring is enough, as only the new path matters here.
    ASSERT_NE(platform::KeyValueStore::current().getString("rebinds", "").find("<Keyboard>/t"), std::string::npos);
    // The asset survives the old runtime within this process. If its override stayed in memory, T
    // would drive the car even if nothing were read back from the store.
    Asset()->removeAllBindingOverrides();
    Asset()->disable();
    InputSystem::instance().reset();
    runtime = std::make_unique<platform::Runtime>();
    ground();
    VEKO_SceneManager::Instance();
    VEKO_InputManager::Instance();
    // The car is spawned after both managers have been called up, so the stored overrides can be
    // in place before it reads any input.
    car = spawnCar(platform::Vec3(0, 0.5f, 0), "CityHatch");
    car->setEnabled(true);
    car->Rigid()->setKinematic(false);
    frames(2);

    InputSystem::instance().keyboard().setKey("w", true);
    frames(10);
    EXPECT_FLOAT_EQ(car->throttleInput_P, 0.0f) << "W no longer drives";
    // W is released before T goes down, so the throttle measured next can only come from T.
    InputSystem::instance().keyboard().setKey("w", false);
    InputSystem::instance().keyboard().setKey("t", true);
    frames(10);
    EXPECT_GT(car->throttleInput_P, 0.5f) << "T drives";
    InputSystem::instance().keyboard().setKey("t", false);
}

} // namespace
