#pragma once
// The input-action data used by the input manager and the rebind save and
// load. Held by name until the input-action system exists.

#include "platform/data/Asset.h"

#include <string>

class VEKO_InputActions : public platform::Asset {
    PLATFORM_ASSET(VEKO_InputActions)
public:
    // The loaded asset "VEKO_InputActions"; none when missing.
    static VEKO_InputActions* Instance();

    static inline platform::Ref<VEKO_InputActions> instance;
    int instanceId = 0;
    std::string inputActions; // name of the input-action data
};
