#pragma once
// The online demo's two scenes (scene names) and their authoring paths,
// which a running game does not have.

#include "platform/data/Asset.h"

#include <string>

class VEKO_DemoScenes_Photon : public platform::Asset {
    PLATFORM_ASSET(VEKO_DemoScenes_Photon)
public:
    // The loaded asset "VEKO_DemoScenes_Photon"; none when missing (tried again on the next call).
    static VEKO_DemoScenes_Photon* Instance();
    // Both scenes and both paths emptied.
    void Clean();
    // Each path from its scene, when set (empty while the game runs).
    void GetPaths();

    static inline platform::Ref<VEKO_DemoScenes_Photon> instance;
    std::string demo_City;
    std::string demo_Lobby;
    std::string path_demo_City;
    std::string path_demo_Lobby;
};
