#include "Inputs/VEKO_RebindSaveLoad.h"

#include "Data Assets/VEKO_InputActions.h"

#include "platform/base/Log.h"
#include "platform/data/JsonRecord.h"
#include "platform/input/InputActionAsset.h"
#include "platform/input/InputSystem.h"
#include "platform/store/KeyValueStore.h"

#include <map>
#include <optional>
#include <vector>

// The stored text as the input-action system writes it. A named namespace, not an
// unnamed one: the record macro's name function is then not an internal declaration
// that clang reports as unneeded.
namespace VEKO_RebindSaveLoadRecords {

struct StoredBinding {
    std::string action;
    std::string id;
    std::string path;
};
PLATFORM_JSON_RECORD(StoredBinding, action, id, path)

struct StoredOverrides {
    std::vector<StoredBinding> bindings;
};
PLATFORM_JSON_RECORD(StoredOverrides, bindings)

} // namespace VEKO_RebindSaveLoadRecords

namespace {

using VEKO_RebindSaveLoadRecords::StoredBinding;
using VEKO_RebindSaveLoadRecords::StoredOverrides;

// Binding id -> override path.
using OverrideSet = std::map<std::string, std::string>;

// The stored overrides this asset can still take.
struct Applicable {
    bool parsed = false;         // the text is a set of overrides at all
    std::vector<StoredBinding> kept;
    std::vector<std::string> stale; // why each refused entry was refused
    bool complete() const { return parsed && stale.empty(); }
};

// The asset the overrides belong to; none (logged) when the data lacks it.
platform::InputActionAsset* DrivingActions(const char* operation) {
    const VEKO_InputActions* holder = VEKO_InputActions::Instance();
    platform::InputActionAsset* asset = holder ? holder->inputActions : nullptr;
    if (!asset)
        platform::Log::warning(std::string("VEKO_RebindSaveLoad: no input actions to ") + operation +
                               "; the stored rebinds are left as they are");
    return asset;
}

Applicable sortStored(const platform::InputActionAsset& asset, const std::string& text) {
    Applicable out;
    const std::optional<StoredOverrides> stored = platform::json::fromJson<StoredOverrides>(text);
    if (!stored) return out;
    // An empty list is only a set of overrides when it reads back as the text itself.
    out.parsed = !stored->bindings.empty() || platform::json::toJson(*stored) == text;
    const platform::InputSystem& input = platform::InputSystem::instance();
    for (const StoredBinding& entry : stored->bindings) {
        platform::InputAction* action = nullptr;
        int index = -1;
        if (entry.id.empty() || !asset.findBinding(entry.id, &action, &index)) {
            out.stale.push_back("binding id '" + entry.id + "' no longer exists");
        } else if (action->bindings()[static_cast<size_t>(index)].isComposite()) {
            out.stale.push_back("binding '" + entry.id + "' is a composite");
        } else if (!input.isValidPath(entry.path)) {
            out.stale.push_back("binding '" + entry.id + "' names the unknown control '" + entry.path + "'");
        } else {
            out.kept.push_back(entry);
        }
    }
    return out;
}

OverrideSet asSet(const std::vector<StoredBinding>& entries) {
    OverrideSet set;
    for (const StoredBinding& e : entries) set[e.id] = e.path;
    return set;
}

} // namespace

std::string VEKO_RebindSaveLoad::StoredRebinds() {
    return platform::KeyValueStore::current().getString(REBINDS_KEY, "");
}

void VEKO_RebindSaveLoad::Save() {
    const platform::InputActionAsset* asset = DrivingActions("save");
    if (!asset) return;
    const std::string current = asset->saveBindingOverridesAsJson();
    const std::string stored = StoredRebinds();
    if (!stored.empty() && stored != current) {
        // Stored rebinds that could not all be applied are the player's until the player rebinds:
        // writing what is applied now would erase the rest.
        const Applicable applicable = sortStored(*asset, stored);
        const std::optional<StoredOverrides> now = platform::json::fromJson<StoredOverrides>(current);
        if (!applicable.complete() && now && asSet(now->bindings) == asSet(applicable.kept)) {
            platform::Log::info("VEKO_RebindSaveLoad: the stored rebinds were not all applied and no binding changed "
                                "since; they are kept as they are");
            return;
        }
    }
    platform::KeyValueStore::current().setString(REBINDS_KEY, current);
}

void VEKO_RebindSaveLoad::Load() {
    const std::string rebinds = StoredRebinds();
    if (rebinds.empty()) return;
    platform::InputActionAsset* asset = DrivingActions("load");
    if (!asset) return;
    const Applicable applicable = sortStored(*asset, rebinds);
    std::string text = rebinds;
    if (applicable.parsed && !applicable.complete()) {
        for (const std::string& why : applicable.stale)
            platform::Log::warning("VEKO_RebindSaveLoad: a stored rebind is skipped: " + why);
        if (applicable.kept.empty()) {
            platform::Log::warning(
                "VEKO_RebindSaveLoad: the stored rebinds were ignored; the bindings stay as they were");
            return;
        }
        text = platform::json::toJson(StoredOverrides{applicable.kept});
    }
    // The asset checks the whole text first and applies all of it or none.
    if (!asset->loadBindingOverridesFromJson(text, true))
        platform::Log::warning("VEKO_RebindSaveLoad: the stored rebinds were ignored; the bindings stay as they were");
}
