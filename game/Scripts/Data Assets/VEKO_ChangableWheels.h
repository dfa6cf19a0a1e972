#pragma once
// The rims the customiser offers.

#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/data/Asset.h"

#include <vector>

class VEKO_ChangableWheels : public platform::Asset {
    PLATFORM_ASSET(VEKO_ChangableWheels)
public:
    struct ChangableWheels {
        platform::Ref<platform::Object> wheel; // wheel model template
    };

    // The loaded asset "VEKO_ChangableWheels"; none when missing.
    static VEKO_ChangableWheels* Instance();

    static inline platform::Ref<VEKO_ChangableWheels> instance;
    int instanceId = 0;
    std::vector<ChangableWheels> wheels;
};
