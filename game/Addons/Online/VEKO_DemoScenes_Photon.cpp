/*
 * Loads the asset of demo scene names on first use, keeps it in a shared reference, and derives
 * the authoring paths from the names through VEKO_GetAssetPath.
 */
#include "game/Addons/Online/VEKO_DemoScenes_Photon.h"

#include "Data Assets/VEKO_GetAssetPath.h"

#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"

VEKO_DemoScenes_Photon* VEKO_DemoScenes_Photon::Instance() {
    if (instance.missing()) instance = platform::Resources::load<VEKO_DemoScenes_Photon>("VEKO_DemoScenes_Photon");
    return instance.get();
}

void VEKO_DemoScenes_Photon::Clean() {
    demo_City.clear();
    demo_Lobby.clear();
    path_demo_City.clear();
    path_demo_Lobby.clear();
}

void VEKO_DemoScenes_Photon::GetPaths() {
    // A scene without a name leaves its path as it was; Clean is what empties an old one.
    if (!demo_City.empty()) path_demo_City = VEKO_GetAssetPath::GetAssetPath(demo_City);
    if (!demo_Lobby.empty()) path_demo_Lobby = VEKO_GetAssetPath::GetAssetPath(demo_Lobby);
}

PLATFORM_REGISTER_ASSET(VEKO_DemoScenes_Photon, platform::Asset) {
    t.field("demo_City", &VEKO_DemoScenes_Photon::demo_City);
    t.field("demo_Lobby", &VEKO_DemoScenes_Photon::demo_Lobby);
    t.field("path_demo_City", &VEKO_DemoScenes_Photon::path_demo_City);
    t.field("path_demo_Lobby", &VEKO_DemoScenes_Photon::path_demo_Lobby);
}
