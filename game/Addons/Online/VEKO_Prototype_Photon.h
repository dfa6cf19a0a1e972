#pragma once
// A list of networked car templates kept for the online demo; nothing reads it.

#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/data/Asset.h"

#include <vector>

class VEKO_Prototype_Photon : public platform::Asset {
    PLATFORM_ASSET(VEKO_Prototype_Photon)
public:
    // The loaded asset "VEKO_Prototype_Photon"; none when missing (tried again on the next call).
    static VEKO_Prototype_Photon* Instance();

    static inline platform::Ref<VEKO_Prototype_Photon> instance;
    std::vector<platform::Ref<platform::Object>> vehicles; // car templates ("@Name")
};
