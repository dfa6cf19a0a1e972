/*
 * Loads the asset on the first Instance() call, keeps it in the static reference for later calls,
 * and registers its vehicle list.
 */
#include "game/Addons/Online/VEKO_Prototype_Photon.h"

#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"

VEKO_Prototype_Photon* VEKO_Prototype_Photon::Instance() {
    if (instance.missing()) instance = platform::Resources::load<VEKO_Prototype_Photon>("VEKO_Prototype_Photon");
    return instance.get();
}

PLATFORM_REGISTER_ASSET(VEKO_Prototype_Photon, platform::Asset) {
    t.field("vehicles", &VEKO_Prototype_Photon::vehicles);
}
