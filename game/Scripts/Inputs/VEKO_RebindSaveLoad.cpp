#include "Inputs/VEKO_RebindSaveLoad.h"

#include "Data Assets/VEKO_InputActions.h"

#include "platform/core/Log.h"
#include "platform/input/InputActionAsset.h"
#include "platform/store/KeyValueStore.h"

namespace {

// The asset the overrides belong to; none (logged) when the data lacks it.
platform::InputActionAsset* DrivingActions(const char* operation) {
    const VEKO_InputActions* holder = VEKO_InputActions::Instance();
    platform::InputActionAsset* asset = holder ? holder->inputActions : nullptr;
    if (!asset)
        platform::Log::warning(std::string("VEKO_RebindSaveLoad: no input actions to ") + operation +
                               "; the stored rebinds are left as they are");
    return asset;
}

} // namespace

std::string VEKO_RebindSaveLoad::StoredRebinds() {
    return platform::KeyValueStore::current().getString(REBINDS_KEY, "");
}

void VEKO_RebindSaveLoad::Save() {
    const platform::InputActionAsset* asset = DrivingActions("save");
    if (!asset) return;
    platform::KeyValueStore::current().setString(REBINDS_KEY, asset->saveBindingOverridesAsJson());
}

void VEKO_RebindSaveLoad::Load() {
    const std::string rebinds = StoredRebinds();
    if (rebinds.empty()) return;
    platform::InputActionAsset* asset = DrivingActions("load");
    if (!asset) return;
    // The asset checks the whole text first and applies all of it or none.
    if (!asset->loadBindingOverridesFromJson(rebinds, true))
        platform::Log::warning("VEKO_RebindSaveLoad: the stored rebinds were ignored; the bindings stay as they were");
}
