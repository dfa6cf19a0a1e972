// A focused text field keeps typed letters away from the car's controls.

#include "AITestSupport.h"

#include "Levels/LevelPauseMenu.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Gearbox.h"

#include "platform/input/InputSystem.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"

namespace {

using namespace ai_test;

using platform::InputSystem;
using platform::ui::InputField;
using GearState = VEKO_Gearbox::GearState;

// Feeds keys to the shared keyboard and checks who reacts, the car or the pause menu, while an
// InputField has the focus and after it has lost it. Keys are changed first and frames run
// afterwards, so the components get to read the new state. A key stays down until it is set up
// again, which lets one press span both halves of the driving test. The same keys are used with
// and without focus, so the field is what makes the difference.
class TextFieldKeyboardTest : public AITest {};

TEST_F(TextFieldKeyboardTest, AFocusedFieldTakesTheKeysAndTheCarDrivesAgainOnceItLetsGo) {
    ground();
    VEKO_CarController* car = spawn("CityHatch", platform::Vec3(0, 0.5f, 0));
    ASSERT_NE(car, nullptr);
    auto* gearbox = car->object().getComponentInChildren<VEKO_Gearbox>();
    ASSERT_NE(gearbox, nullptr);
    // Lets the new car settle before its gear is recorded and its speed is judged.
    frames(25, kStep);
    auto* field = runtime->activeScene().createObject("ChatField")->addComponent<InputField>();
    field->activateInputField();
    ASSERT_TRUE(field->isFocused());

    platform::Keyboard& keys = InputSystem::instance().keyboard();
    // The gear to compare with: it must be unchanged while the field has the focus and different
    // at the end.
    const GearState before = gearbox->currentGearState.gearState;
    keys.setKey("n", true);
    frames(2, kStep);
    keys.setKey("n", false);
    // Left down on purpose: the same press must do nothing now and drive the car once the field
    // lets go.
    keys.setKey("w", true);
    frames(50, kStep);
    EXPECT_EQ(gearbox->currentGearState.gearState, before) << "typing n shifted";
    EXPECT_EQ(car->throttleInput_P, 0.0f) << "typing w opened the throttle";
    // Not compared with zero, since a standing car may still move a little on its suspension.
    EXPECT_LT(car->speed, 1.0f);

    // Unfocused, the held key drives and "n" shifts again.
    field->deactivateInputField();
    frames(50, kStep);
    EXPECT_GT(car->throttleInput_P, 0.5f);
    EXPECT_GT(car->speed, 3.0f);
    // The throttle is released before the shift is tried, so only "n" is down.
    keys.setKey("w", false);
    keys.setKey("n", true);
    frames(2, kStep);
    keys.setKey("n", false);
    // The press itself is short; these frames give the gearbox time to finish the change.
    frames(30, kStep);
    EXPECT_NE(gearbox->currentGearState.gearState, before) << "n no longer shifts";
}

// The pause menu reads Escape from the keyboard itself. Typed into a focused
// field it only leaves the field, whichever of the menu and the event system
// was made first; the next Escape pauses.
TEST_F(TextFieldKeyboardTest, EscapeInAFocusedFieldLeavesTheFieldAndOnlyTheNextOnePauses) {
    platform::Keyboard& keys = InputSystem::instance().keyboard();
    // One frame down and one frame up, so each call counts as a new press and not as a key still
    // held.
    auto escape = [&] {
        keys.setKey("escape", true);
        frames(1, kStep);
        keys.setKey("escape", false);
        frames(1, kStep);
    };
    // Both orders are tried because the component made first may also be updated first, and the
    // menu must not see an Escape that the field has just used up.
    for (const bool menuFirst : {true, false}) {
        SCOPED_TRACE(menuFirst ? "the menu made first" : "the event system made first");
        platform::Scene& scene = runtime->activeScene();
        auto addMenu = [&] {
            auto* menu = scene.createObject("PauseMenu")->addComponent<LevelPauseMenu>();
            platform::Object* panel = scene.createObject("PausePanel");
            // The panel starts hidden, which matches a closed menu.
            panel->setActive(false);
            menu->pausePanel = panel;
            return menu;
        };
        LevelPauseMenu* menu = menuFirst ? addMenu() : nullptr;
        platform::Object* events = scene.createObject("EventSystem");
        events->addComponent<platform::ui::EventSystem>();
        // In the second round the menu is still null here and is made after the event system.
        if (!menu) menu = addMenu();
        auto* field = scene.createObject("NameField")->addComponent<InputField>();
        // Gives the new components a frame to start before the first key arrives.
        frames(1, kStep);

        field->activateInputField();
        escape();
        EXPECT_FALSE(field->isFocused()) << "Escape did not leave the field";
        EXPECT_FALSE(menu->IsOpen()) << "Escape typed into the field paused";
        escape();
        EXPECT_TRUE(menu->IsOpen()) << "Escape out of a field no longer pauses";
        // Closes the menu again, so the next round does not begin in a paused game.
        escape();
        EXPECT_FALSE(menu->IsOpen());
        // All four objects go, or the first round's menu would answer Escape along with the
        // second's.
        for (platform::Object* o : {menu->pausePanel.get(), &menu->object(), events, &field->object()})
            runtime->destroy(o);
        // destroy takes effect with the frame, so one is run before the next round builds its
        // objects.
        frames(1, kStep);
    }
}

} // namespace
