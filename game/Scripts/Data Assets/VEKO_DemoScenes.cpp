/*
 * Holds the demo scenes as pairs of strings, a scene name and its path, in one shared asset that
 * is loaded on first use. GetPaths() derives the path half from the name half and Clean() empties
 * it again; neither touches the scene names. Both write into the shared object, so whoever holds
 * the pointer from Instance() sees the change. A new scene needs its two members, a line in
 * GetPaths(), a line in Clean() and two registered fields.
 */
#include "Data Assets/VEKO_DemoScenes.h"

#include "Data Assets/VEKO_GetAssetPath.h"

#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"

// The static reference is the cache: load() runs only while it is missing, so after a failed load
// the caller gets null and the next call tries again.
VEKO_DemoScenes* VEKO_DemoScenes::Instance() {
    if (instance.missing()) instance = platform::Resources::load<VEKO_DemoScenes>("VEKO_DemoScenes");
    return instance.get();
}

// Overwrites each path without looking at its old value, so it can be called repeatedly.
// GetAssetPath() ignores its argument and returns an empty string, so a scene named in demo_City
// still ends with path_demo_City empty, and a path that came with the asset is lost.
void VEKO_DemoScenes::GetPaths() {
    path_city_AIO = VEKO_GetAssetPath::GetAssetPath(demo_city_AIO);
    path_demo_City = VEKO_GetAssetPath::GetAssetPath(demo_City);
    path_demo_CarSelection = VEKO_GetAssetPath::GetAssetPath(demo_CarSelection);
    path_demo_Damage = VEKO_GetAssetPath::GetAssetPath(demo_Damage);
    path_demo_Transport = VEKO_GetAssetPath::GetAssetPath(demo_Transport);
    path_demo_BlankMobile = VEKO_GetAssetPath::GetAssetPath(demo_BlankMobile);
    path_demo_APIBlank = VEKO_GetAssetPath::GetAssetPath(demo_APIBlank);
    path_demo_Customization = VEKO_GetAssetPath::GetAssetPath(demo_Customization);
    path_demo_OverrideInputs = VEKO_GetAssetPath::GetAssetPath(demo_OverrideInputs);
    path_demo_CityWithAI = VEKO_GetAssetPath::GetAssetPath(demo_CityWithAI);
    path_demo_CityTraffic = VEKO_GetAssetPath::GetAssetPath(demo_CityTraffic);
    path_demo_Mirror = VEKO_GetAssetPath::GetAssetPath(demo_Mirror);
}

// Leaves the demo_ names in place, so GetPaths() can be run again afterwards.
void VEKO_DemoScenes::Clean() {
    path_city_AIO.clear();
    path_demo_City.clear();
    path_demo_CarSelection.clear();
    path_demo_Damage.clear();
    path_demo_Transport.clear();
    path_demo_BlankMobile.clear();
    path_demo_APIBlank.clear();
    path_demo_Customization.clear();
    path_demo_OverrideInputs.clear();
    path_demo_CityWithAI.clear();
    path_demo_CityTraffic.clear();
    path_demo_Mirror.clear();
}

// Names and paths are separate fields, so a path can come from the data without GetPaths() having
// run.
PLATFORM_REGISTER_ASSET(VEKO_DemoScenes, platform::Asset) {
    t.field("instanceId", &VEKO_DemoScenes::instanceId);
    t.field("demo_city_AIO", &VEKO_DemoScenes::demo_city_AIO);
    t.field("demo_City", &VEKO_DemoScenes::demo_City);
    t.field("demo_CarSelection", &VEKO_DemoScenes::demo_CarSelection);
    t.field("demo_Damage", &VEKO_DemoScenes::demo_Damage);
    t.field("demo_Transport", &VEKO_DemoScenes::demo_Transport);
    t.field("demo_BlankMobile", &VEKO_DemoScenes::demo_BlankMobile);
    t.field("demo_APIBlank", &VEKO_DemoScenes::demo_APIBlank);
    t.field("demo_Customization", &VEKO_DemoScenes::demo_Customization);
    t.field("demo_OverrideInputs", &VEKO_DemoScenes::demo_OverrideInputs);
    t.field("demo_CityWithAI", &VEKO_DemoScenes::demo_CityWithAI);
    t.field("demo_CityTraffic", &VEKO_DemoScenes::demo_CityTraffic);
    t.field("demo_Mirror", &VEKO_DemoScenes::demo_Mirror);
    t.field("path_city_AIO", &VEKO_DemoScenes::path_city_AIO);
    t.field("path_demo_City", &VEKO_DemoScenes::path_demo_City);
    t.field("path_demo_CarSelection", &VEKO_DemoScenes::path_demo_CarSelection);
    t.field("path_demo_Damage", &VEKO_DemoScenes::path_demo_Damage);
    t.field("path_demo_Transport", &VEKO_DemoScenes::path_demo_Transport);
    t.field("path_demo_BlankMobile", &VEKO_DemoScenes::path_demo_BlankMobile);
    t.field("path_demo_APIBlank", &VEKO_DemoScenes::path_demo_APIBlank);
    t.field("path_demo_Customization", &VEKO_DemoScenes::path_demo_Customization);
    t.field("path_demo_OverrideInputs", &VEKO_DemoScenes::path_demo_OverrideInputs);
    t.field("path_demo_CityWithAI", &VEKO_DemoScenes::path_demo_CityWithAI);
    t.field("path_demo_CityTraffic", &VEKO_DemoScenes::path_demo_CityTraffic);
    t.field("path_demo_Mirror", &VEKO_DemoScenes::path_demo_Mirror);
}
