/*
 * Loads the asset holding the networked car list on first use and keeps it in a shared reference
 * for later calls.
 */
#include "game/Addons/Online/VEKO_DemoVehicles_Photon.h"

#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"

VEKO_DemoVehicles_Photon* VEKO_DemoVehicles_Photon::Instance() {
    if (instance.missing()) instance = platform::Resources::load<VEKO_DemoVehicles_Photon>("VEKO_DemoVehicles_Photon");
    return instance.get();
}

PLATFORM_REGISTER_ASSET(VEKO_DemoVehicles_Photon, platform::Asset) {
    t.field("vehicles", &VEKO_DemoVehicles_Photon::vehicles);
}
