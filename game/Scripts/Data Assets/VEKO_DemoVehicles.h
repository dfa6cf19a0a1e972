#pragma once
// The car templates of the garage and the spawner, in catalogue order.

#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/data/Asset.h"

#include <vector>

class VEKO_DemoVehicles : public platform::Asset {
    PLATFORM_ASSET(VEKO_DemoVehicles)
public:
    // The loaded asset "VEKO_DemoVehicles"; none when missing.
    static VEKO_DemoVehicles* Instance();

    static inline platform::Ref<VEKO_DemoVehicles> instance;
    int instanceId = 0;
    std::vector<platform::Ref<platform::Object>> vehicles; // car templates ("@Name")
};
