/*
 * Keeps 32 layer names in one table, filled on first access: the two built-in names first, then
 * the entries from the settings loader, which may replace them. Lookups by name or index go
 * through that table. Registering a loader resets it, so the next access loads again.
 */
#include "platform/core/Layers.h"

#include "platform/base/Log.h"

#include <array>

namespace platform::Layers {
namespace {
using Json = nlohmann::ordered_json;

SettingsLoader& loader() {
    static SettingsLoader l = nullptr;
    return l;
}

struct Table {
    std::array<std::string, 32> names;
    bool loaded = false;
};
Table& table() {
    static Table t;
    if (!t.loaded) {
        // Set before the loader runs, so a lookup made from inside the loader does not load again.
        t.loaded = true;
        t.names[kDefault] = "Default";
        t.names[kIgnoreRaycast] = "Ignore Raycast";
        if (const Json* settings = loader() ? loader()("ProjectSettings") : nullptr) {
            if (settings->contains("layers") && (*settings)["layers"].is_object()) {
                for (auto it = (*settings)["layers"].begin(); it != (*settings)["layers"].end(); ++it) {
                    int index = -1;
                    try {
                        index = std::stoi(it.key());
                    } catch (...) {
                        // A key that stoi cannot convert ends up in the range check below and is
                        // logged.
                        index = -1;
                    }
                    if (index < 0 || index > 31 || !it.value().is_string()) {
                        Log::error("ProjectSettings: bad layer entry '" + it.key() + "'");
                        continue;
                    }
                    t.names[static_cast<size_t>(index)] = it.value().get<std::string>();
                }
            }
        }
    }
    return t;
}
} // namespace

int nameToLayer(std::string_view name) {
    const Table& t = table();
    // The lowest index wins when two slots share a name.
    for (size_t i = 0; i < t.names.size(); ++i)
        if (!t.names[i].empty() && t.names[i] == name) return static_cast<int>(i);
    return -1;
}

std::string layerToName(int layer) {
    if (layer < 0 || layer > 31) return {};
    return table().names[static_cast<size_t>(layer)];
}

void setLayerName(int layer, std::string name) {
    if (layer < 0 || layer > 31) return;
    table().names[static_cast<size_t>(layer)] = std::move(name);
}

// An unknown name becomes -1 and so mask 0; a name in slot 2 gives 4.
uint32_t maskOf(std::string_view name) { return maskOf(nameToLayer(name)); }

void reset() { table() = Table{}; }

void setSettingsLoader(SettingsLoader l) {
    loader() = l;
    reset();
}

} // namespace platform::Layers
