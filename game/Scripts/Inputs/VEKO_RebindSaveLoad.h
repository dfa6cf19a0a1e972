#pragma once
// Stores and restores the player's binding overrides of the input actions
// under the key "rebinds". The scene manager calls Load at its creation and
// Save when it is disabled; neither flushes the store.
//
// Until the input-action system holds the bindings there is nothing to
// apply or read back: Load and Save leave bindings and store as they are
// (saving an empty override set would wipe the player's stored one).

#include <string>

class VEKO_RebindSaveLoad {
public:
    static constexpr const char* REBINDS_KEY = "rebinds";

    static void Save() {}
    static void Load() {}
    // The stored override text; empty when absent.
    static std::string StoredRebinds();
};
