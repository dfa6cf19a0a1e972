#pragma once
// The demo scenes of the vehicle package: a scene reference (scene name)
// and its path for each. Only the demo launcher and scene selector read it.

#include "platform/data/Asset.h"

#include <string>

class VEKO_DemoScenes : public platform::Asset {
    PLATFORM_ASSET(VEKO_DemoScenes)
public:
    // The loaded asset "VEKO_DemoScenes"; none when missing.
    static VEKO_DemoScenes* Instance();
    // Fills every path from its scene (empty while the game runs).
    void GetPaths();
    // Empties every path.
    void Clean();

    static inline platform::Ref<VEKO_DemoScenes> instance;
    int instanceId = 0;

    std::string demo_city_AIO;
    std::string demo_City;
    std::string demo_CarSelection;
    std::string demo_Damage;
    std::string demo_Transport;
    std::string demo_BlankMobile;
    std::string demo_APIBlank;
    std::string demo_Customization;
    std::string demo_OverrideInputs;
    std::string demo_CityWithAI;
    std::string demo_CityTraffic;
    std::string demo_Mirror;

    std::string path_city_AIO;
    std::string path_demo_City;
    std::string path_demo_CarSelection;
    std::string path_demo_Damage;
    std::string path_demo_Transport;
    std::string path_demo_BlankMobile;
    std::string path_demo_APIBlank;
    std::string path_demo_Customization;
    std::string path_demo_OverrideInputs;
    std::string path_demo_CityWithAI;
    std::string path_demo_CityTraffic;
    std::string path_demo_Mirror;
};
