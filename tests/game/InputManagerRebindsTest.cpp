// The player's binding overrides kept under "rebinds": saved as the input
// system writes them, applied in place of the current ones, and stored text
// that the actions cannot take is reported and ignored.

#include "GameTest.h"

#include "Data Assets/VEKO_InputActions.h"
#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Inputs/VEKO_InputManager.h"
#include "Inputs/VEKO_RebindSaveLoad.h"

#include "platform/data/Resources.h"
#include "platform/input/Input.h"
#include "platform/store/KeyValueStore.h"

#include <memory>
#include <string>

namespace {

using platform::InputAction;
using platform::InputActionAsset;
using platform::KeyValueStore;
using platform::LogLevel;

// Logged when nothing in the stored text could be applied; a text with some usable entries gets a
// warning for each skipped one instead. The tests compare the wording exactly, so it must change
// together with the message in VEKO_RebindSaveLoad.
constexpr const char* kIgnored = "VEKO_RebindSaveLoad: the stored rebinds were ignored; the bindings stay as they were";

// Works on the real action asset reached through VEKO_InputActions, whose overrides would
// otherwise carry over from one test to the next, so they are removed before and after each. Tests
// put text in the store or overrides on the asset, call Save() or Load(), then compare the two
// sides and the log.
class InputManagerRebindsTest : public game_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, which matters because the
        // helpers below use asset() without checking it.
        ASSERT_NE(asset(), nullptr);
        asset()->removeAllBindingOverrides();
    }
    void TearDown() override {
        // TearDown runs even when SetUp failed, hence the null check here.
        if (InputActionAsset* a = asset()) a->removeAllBindingOverrides();
        GameTest::TearDown();
    }

    // Looked up afresh on each call, so it follows a change of VEKO_InputActions::instance; null
    // when there is no holder or it has no actions.
    static InputActionAsset* asset() {
        const VEKO_InputActions* holder = VEKO_InputActions::Instance();
        return holder ? holder->inputActions : nullptr;
    }
    static KeyValueStore& store() { return KeyValueStore::current(); }
    static InputAction& action(const char* name) {
        InputAction* a = asset()->findActionMap("Vehicle")->findAction(name);
        EXPECT_NE(a, nullptr) << name;
        return *a;
    }
    // Index of the action's binding with that authored path.
    static int binding(const InputAction& a, const std::string& path) {
        // Compares the authored path and not the override, so a binding is still found by
        // "<Keyboard>/s" while "<Keyboard>/u" is in force on it.
        for (size_t i = 0; i < a.bindings().size(); ++i)
            if (a.bindings()[i].path == path) return static_cast<int>(i);
        ADD_FAILURE() << a.name() << " has no binding " << path;
        return 0;
    }
    static bool anyOverride() {
        for (size_t m = 0; m < asset()->mapCount(); ++m)
            for (size_t i = 0; i < asset()->map(m).actionCount(); ++i)
                for (const platform::InputBinding& b : asset()->map(m).action(i).bindings())
                    if (b.hasOverride()) return true;
        return false;
    }
};

TEST_F(InputManagerRebindsTest, SavedRebindsComeBackInPlaceOfTheCurrentOnesAndDrive) {
    InputAction& throttle = action("Throttle");
    InputAction& brake = action("Brake");
    const int w = binding(throttle, "<Keyboard>/w");
    const int s = binding(brake, "<Keyboard>/s");
    ASSERT_TRUE(throttle.applyBindingOverride(w, "<Keyboard>/y"));
    VEKO_RebindSaveLoad::Save();
    // The store must hold exactly the text the asset writes, with nothing wrapped around it.
    EXPECT_EQ(VEKO_RebindSaveLoad::StoredRebinds(), asset()->saveBindingOverridesAsJson());
    EXPECT_NE(VEKO_RebindSaveLoad::StoredRebinds().find("<Keyboard>/y"), std::string::npos);

    // Later: other overrides in place; loading replaces them all.
    throttle.removeAllBindingOverrides();
    // Brake's override is not in the saved text, so it must be gone after Load(), while throttle's
    // comes back.
    ASSERT_TRUE(brake.applyBindingOverride(s, "<Keyboard>/u"));
    VEKO_RebindSaveLoad::Load();
    EXPECT_EQ(throttle.bindings()[static_cast<size_t>(w)].overridePath, "<Keyboard>/y");
    EXPECT_FALSE(brake.bindings()[static_cast<size_t>(s)].hasOverride());
    EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 0u);

    // The player's key now drives the record.
    VEKO_Inputs& record = *VEKO_InputManager::Instance()->GetInputs();
    platform::InputSystem::instance().keyboard().setKey("y", true);
    frames(1);
    EXPECT_EQ(record.throttleInput, 1.0f);
}

TEST_F(InputManagerRebindsTest, NoOverridesSaveAsAnEmptySetThatLoadsAsNothing) {
    InputAction& throttle = action("Throttle");
    ASSERT_TRUE(throttle.applyBindingOverride(binding(throttle, "<Keyboard>/w"), "<Keyboard>/y"));
    VEKO_RebindSaveLoad::Save();
    throttle.removeAllBindingOverrides(); // the player resets the binding
    // The second save must replace the first even though there is nothing to keep; otherwise the
    // old "y" would return at the next load.
    VEKO_RebindSaveLoad::Save();
    const std::string stored = VEKO_RebindSaveLoad::StoredRebinds();
    EXPECT_EQ(stored, asset()->saveBindingOverridesAsJson());
    EXPECT_EQ(stored.find("<Keyboard>/y"), std::string::npos);
    VEKO_RebindSaveLoad::Load();
    EXPECT_FALSE(anyOverride());
    EXPECT_EQ(log.count(LogLevel::Warning) + log.count(LogLevel::Error), 0u);
}

// One stale entry must not cost the player the others, neither now nor at the next save.
TEST_F(InputManagerRebindsTest, StaleStoredRebindIsSkippedTheRestApplyAndTheStoredTextSurvives) {
    InputAction& throttle = action("Throttle");
    InputAction& brake = action("Brake");
    const int w = binding(throttle, "<Keyboard>/w");
    const int s = binding(brake, "<Keyboard>/s");
    // Stored entries are matched by binding id, so the usable entry takes its id from the asset
    // and the stale one has an id no binding carries.
    const std::string throttleId = throttle.bindings()[static_cast<size_t>(w)].id;
    const std::string stored =
        "{\"bindings\":[{\"action\":\"Vehicle/Throttle\",\"id\":\"" + throttleId +
        "\",\"path\":\"<Keyboard>/y\"},{\"action\":\"Vehicle/Gone\",\"id\":\"removed-in-an-update\",\"path\":\"<Keyboard>/k\"}]}";
    store().setString(VEKO_RebindSaveLoad::REBINDS_KEY, stored);

    VEKO_RebindSaveLoad::Load();
    EXPECT_EQ(throttle.bindings()[static_cast<size_t>(w)].overridePath, "<Keyboard>/y") << "the matching one applies";
    EXPECT_TRUE(log.contains(LogLevel::Warning,
                             "VEKO_RebindSaveLoad: a stored rebind is skipped: binding id 'removed-in-an-update' no "
                             "longer exists"));
    // The message for a wholly ignored text must not appear, since one entry did apply.
    EXPECT_FALSE(log.contains(LogLevel::Warning, kIgnored));

    // The asset now holds only the throttle override, so writing it out would lose the second
    // entry. Save() keeps the stored text as long as the bindings are as Load() left them.
    VEKO_RebindSaveLoad::Save(); // the scene ends: nothing changed
    EXPECT_EQ(VEKO_RebindSaveLoad::StoredRebinds(), stored) << "the stored rebinds are not overwritten";

    // Once the player rebinds, what the player has now is saved.
    ASSERT_TRUE(brake.applyBindingOverride(s, "<Keyboard>/u"));
    VEKO_RebindSaveLoad::Save();
    // The text now equals the asset's own output, so the stale entry is dropped at this point and
    // not before.
    EXPECT_EQ(VEKO_RebindSaveLoad::StoredRebinds(), asset()->saveBindingOverridesAsJson());
}

TEST_F(InputManagerRebindsTest, UnreadableStoredRebindsAreNotOverwrittenUntilABindingChanges) {
    // Valid JSON, but the entry has no action, id or path, so there is nothing to apply.
    const std::string stored = "{\"bindings\":[{\"stale\":1}]}";
    store().setString(VEKO_RebindSaveLoad::REBINDS_KEY, stored);
    VEKO_RebindSaveLoad::Load();
    VEKO_RebindSaveLoad::Save();
    EXPECT_EQ(VEKO_RebindSaveLoad::StoredRebinds(), stored);
    InputAction& throttle = action("Throttle");
    // This makes the bindings differ from what they were after Load(), which is what lets the next
    // Save() overwrite the text.
    ASSERT_TRUE(throttle.applyBindingOverride(binding(throttle, "<Keyboard>/w"), "<Keyboard>/y"));
    VEKO_RebindSaveLoad::Save();
    EXPECT_EQ(VEKO_RebindSaveLoad::StoredRebinds(), asset()->saveBindingOverridesAsJson());
}

TEST_F(InputManagerRebindsTest, EmptyStoredTextKeepsTheAuthoredBindings) {
    // The first pass loads with the key not set by this test, the second with it set; neither may
    // add an override or log anything.
    for (const bool present : {false, true}) {
        if (present) store().setString(VEKO_RebindSaveLoad::REBINDS_KEY, "");
        VEKO_RebindSaveLoad::Load();
        EXPECT_FALSE(anyOverride()) << present;
    }
    EXPECT_TRUE(log.entries().empty());
}

// Text that does not parse, or names bindings or controls that do not exist,
// is logged and ignored whole: the bindings stay as they were, and the store
// keeps the text (only a save replaces it).
TEST_F(InputManagerRebindsTest, StoredTextTheActionsCannotTakeIsLoggedAndIgnored) {
    InputAction& throttle = action("Throttle");
    const int w = binding(throttle, "<Keyboard>/w");
    const std::string throttleId = throttle.bindings()[static_cast<size_t>(w)].id;
    // The first three fail on syntax or shape. The last two are well formed, but their single
    // entry names an unknown binding or an unknown key, so nothing is left to apply and the whole
    // text is ignored.
    const std::string cases[] = {
        "not json at all",
        "{\"bindings\": 5}",
        "[1, 2, 3]",
        "{\"bindings\":[{\"action\":\"Vehicle/Throttle\",\"id\":\"no-such-binding\",\"path\":\"<Keyboard>/y\"}]}",
        "{\"bindings\":[{\"action\":\"Vehicle/Throttle\",\"id\":\"" + throttleId + "\",\"path\":\"<Keyboard>/noSuchKey\"}]}",
    };
    // A successful Load() clears the current overrides, so brake's "u" is the witness: it survives
    // only if they are left alone until the text proves usable.
    ASSERT_TRUE(action("Brake").applyBindingOverride(binding(action("Brake"), "<Keyboard>/s"), "<Keyboard>/u"));
    for (const std::string& text : cases) {
        // Cleared for each case, so a warning from the one before cannot satisfy the check.
        log.clear();
        store().setString(VEKO_RebindSaveLoad::REBINDS_KEY, text);
        VEKO_RebindSaveLoad::Load();
        EXPECT_TRUE(log.contains(LogLevel::Warning, kIgnored)) << text;
        EXPECT_FALSE(throttle.bindings()[static_cast<size_t>(w)].hasOverride()) << text;
        EXPECT_EQ(action("Brake").bindings()[static_cast<size_t>(binding(action("Brake"), "<Keyboard>/s"))].overridePath,
                  "<Keyboard>/u")
            << text;
        EXPECT_EQ(VEKO_RebindSaveLoad::StoredRebinds(), text);
    }
}

TEST_F(InputManagerRebindsTest, WithoutTheActionsNothingIsReadOrWritten) {
    platform::Resources::setDataRoot(testing_support::testDataDir()); // holds no VEKO_InputActions
    // Dropping the cached instance forces a new lookup, which now finds no actions under the test
    // data root.
    VEKO_InputActions::instance = nullptr;
    store().setString(VEKO_RebindSaveLoad::REBINDS_KEY, "{\"bindings\":[]}");
    VEKO_RebindSaveLoad::Save();
    VEKO_RebindSaveLoad::Load();
    EXPECT_EQ(VEKO_RebindSaveLoad::StoredRebinds(), "{\"bindings\":[]}");
    // One warning comes from Save() and one from Load(); neither touches the stored text.
    EXPECT_EQ(log.count(LogLevel::Warning), 2u);
    // The root and the instance are put back so that TearDown and later tests find the real
    // actions again.
    platform::Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
    VEKO_InputActions::instance = nullptr;
}

} // namespace
