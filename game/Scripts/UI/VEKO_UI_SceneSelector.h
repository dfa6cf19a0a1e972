#pragma once
// A button of the package's scene-selection menu: a click loads the scene
// path that VEKO_DemoScenes holds for demoScene. Scenes without a path in
// that list do nothing.

#include "Base/VEKO_UIComponent.h"

#include <string>

class VEKO_DemoScenes;

class VEKO_UI_SceneSelector : public VEKO_UIComponent {
    PLATFORM_COMPONENT(VEKO_UI_SceneSelector)
public:
    enum class DemoScene {
        AIO, City, CitySelectVehicle, Damage, Transport, Blank, BlankAPI, BlankCustomization, BlankOverrideInputs,
        PhotonLobby, PhotonCity, CityAI, CityEnterExitFPS, CityEnterExitTPS, BlankEnterExitFPS, BlankEnterExitTPS,
        CityTraffic, Mirror
    };

    DemoScene demoScene = DemoScene::AIO;
    std::string sceneIndex; // not used

    void OnClick();
    // The path the list holds for a scene; empty when it has none.
    static std::string ScenePath(const VEKO_DemoScenes& scenes, DemoScene scene);

protected:
    void onCreate() override;
    void onDestroy() override;
};
