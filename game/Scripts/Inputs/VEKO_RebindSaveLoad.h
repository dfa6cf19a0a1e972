#pragma once
// Stores and restores the player's binding overrides of the driving input
// actions (the asset held by VEKO_InputActions) under the key "rebinds", as
// the JSON text the input-action system writes. The scene manager calls Load
// at its creation and Save when it is disabled; neither flushes the store.

#include <string>

class VEKO_RebindSaveLoad {
public:
    static constexpr const char* REBINDS_KEY = "rebinds";

    // Writes the asset's current overrides (an empty set included).
    static void Save();
    // Applies the stored overrides in place of all current ones. Empty text
    // changes nothing; text the asset refuses (not JSON, wrong shape, unknown
    // binding or control) is logged and ignored, so the bindings stay as
    // they were.
    static void Load();
    // The stored override text; empty when absent.
    static std::string StoredRebinds();
};
