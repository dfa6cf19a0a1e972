// Stored "rebinds" text from anywhere: loading applies what matches, saving
// never erases what it could not apply, and nothing crashes.

#include "Data Assets/VEKO_InputActions.h"
#include "Inputs/VEKO_RebindSaveLoad.h"

#include "platform/data/Resources.h"
#include "platform/input/InputActionAsset.h"
#include "platform/store/KeyValueStore.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        (void)fuzz_support::runtime();
        platform::Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
        platform::KeyValueStore::setCurrent(platform::KeyValueStore::openMemory());
        return VEKO_InputActions::Instance() && VEKO_InputActions::Instance()->inputActions;
    }();
    if (!ready) std::abort();
    platform::InputActionAsset* asset = VEKO_InputActions::Instance()->inputActions;
    asset->removeAllBindingOverrides();

    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::KeyValueStore::current().setString(VEKO_RebindSaveLoad::REBINDS_KEY, text);
    VEKO_RebindSaveLoad::Load();
    const std::string applied = asset->saveBindingOverridesAsJson();
    VEKO_RebindSaveLoad::Save();
    // Unchanged bindings: the save either kept the stored text or wrote exactly what applied.
    const std::string stored = VEKO_RebindSaveLoad::StoredRebinds();
    if (stored != text && stored != applied) std::abort();
    VEKO_RebindSaveLoad::Load();
    if (asset->saveBindingOverridesAsJson() != applied) std::abort(); // loading again gives the same bindings
    return 0;
}
