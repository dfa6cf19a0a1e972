/*
 * Paints the arcade level grid from the key-value store. On start it seeds the unlocked level when
 * none is saved, then RefreshLevelsArcade rebuilds every entry from the saved numbers, so it can
 * be called again after they change.
 */
#include "PlayManagement.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/store/KeyValueStore.h"

#include <string>

using platform::KeyValueStore;
using platform::Object;
using platform::Ref;

namespace {
void Show(const Ref<Object>& object, bool on) {
    if (Object* o = object.get()) o->setActive(on);
}
} // namespace

void PlayManagement::onStart() {
    KeyValueStore& store = KeyValueStore::current();
    // Written only when absent, so saved progress survives a later start.
    if (!store.hasKey(UnlockedLevelKey)) {
        store.setInt(UnlockedLevelKey, 1);
        store.flush();
    }
    RefreshLevelsArcade();
}

void PlayManagement::RefreshLevelsArcade() {
    const KeyValueStore& store = KeyValueStore::current();
    const int unlocked = store.getInt(UnlockedLevelKey, 1);
    for (size_t i = 0; i < levels.size(); ++i) {
        const LevelUI& ui = levels[i];
        const int n = static_cast<int>(i) + 1;
        const int stars = store.getInt(StarsKey + std::to_string(n), 0);
        Show(ui.completed, false);
        Show(ui.current, false);
        Show(ui.locked, false);
        // Stars are tested before the unlocked number: with level 3 unlocked, level 3 without
        // stars shows current, but with two stars it shows completed.
        if (stars <= 0) {
            Show(n == unlocked ? ui.current : ui.locked, true);
            continue;
        }
        Show(ui.completed, true);
        Show(ui.star1, true);
        // Stars are at least 1 here, so "not 1" means two or more.
        Show(ui.star2, stars != 1);
        Show(ui.star3, stars > 2);
    }
}

PLATFORM_REGISTER_STRUCT(PlayManagement::LevelUI) {
    t.field("completed", &PlayManagement::LevelUI::completed);
    t.field("current", &PlayManagement::LevelUI::current);
    t.field("locked", &PlayManagement::LevelUI::locked);
    t.field("star1", &PlayManagement::LevelUI::star1);
    t.field("star2", &PlayManagement::LevelUI::star2);
    t.field("star3", &PlayManagement::LevelUI::star3);
}
PLATFORM_REGISTER_COMPONENT(PlayManagement, platform::Component) { t.field("levels", &PlayManagement::levels); }
