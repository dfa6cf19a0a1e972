#pragma once
// The networked car templates the driving scenes create in a room, in the
// same order as VEKO_DemoVehicles, so one index picks the same car in both.
// A template here becomes networked when it is created in a room: it gets
// its view and the car sync on its root (VEKO_PhotonManager::CreateNetworkedCar).

#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/data/Asset.h"

#include <vector>

class VEKO_DemoVehicles_Photon : public platform::Asset {
    PLATFORM_ASSET(VEKO_DemoVehicles_Photon)
public:
    // The loaded asset "VEKO_DemoVehicles_Photon"; none when missing (tried again on the next call).
    static VEKO_DemoVehicles_Photon* Instance();

    static inline platform::Ref<VEKO_DemoVehicles_Photon> instance;
    std::vector<platform::Ref<platform::Object>> vehicles; // car templates ("@Name")
};
