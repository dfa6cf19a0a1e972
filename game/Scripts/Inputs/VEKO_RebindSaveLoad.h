#pragma once
// Stores and restores the player's binding overrides of the driving input
// actions (the asset held by VEKO_InputActions) under the key "rebinds", as
// the JSON text the input-action system writes. The scene manager calls Load
// at its creation and Save when it is disabled; neither flushes the store.

#include <string>

class VEKO_RebindSaveLoad {
public:
    static constexpr const char* REBINDS_KEY = "rebinds";

    // Writes the asset's current overrides (an empty set included), except
    // over stored rebinds that could not all be applied while no binding has
    // changed since: those stay as they are, so a stale entry never costs the
    // player the rest.
    static void Save();
    // Applies the stored overrides in place of all current ones. Empty text
    // changes nothing. Entries naming a binding or control that no longer
    // exists are logged and skipped; the others apply. Text the asset refuses
    // as a whole (not JSON, wrong shape), or with no entry left to apply, is
    // logged and ignored, so the bindings stay as they were.
    static void Load();
    // The stored override text; empty when absent.
    static std::string StoredRebinds();
};
