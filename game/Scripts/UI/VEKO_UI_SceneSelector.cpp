/*
 * Links a UI button to a scene load. While the component exists it listens to the Button on its
 * own object; a click turns demoScene into a path through ScenePath and loads that path. A missing
 * scene list or an empty path ends the click without a load.
 */
#include "UI/VEKO_UI_SceneSelector.h"

#include "Data Assets/VEKO_DemoScenes.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/scene/Scenes.h"
#include "platform/ui/Button.h"

void VEKO_UI_SceneSelector::onCreate() {
    if (auto* button = object().getComponent<platform::ui::Button>()) button->onClick.subscribe(this, [this] { OnClick(); });
}

// Unsubscribes by the same owner key, this, that onCreate used; the handler captures this, so it
// must not outlive the component.
void VEKO_UI_SceneSelector::onDestroy() {
    if (auto* button = object().getComponent<platform::ui::Button>()) button->onClick.unsubscribe(this);
}

std::string VEKO_UI_SceneSelector::ScenePath(const VEKO_DemoScenes& s, DemoScene scene) {
    switch (scene) {
    case DemoScene::AIO: return s.path_city_AIO;
    case DemoScene::City: return s.path_demo_City;
    case DemoScene::CitySelectVehicle: return s.path_demo_CarSelection;
    case DemoScene::Damage: return s.path_demo_Damage;
    case DemoScene::Transport: return s.path_demo_Transport;
    case DemoScene::Blank: return s.path_demo_BlankMobile;
    case DemoScene::BlankAPI: return s.path_demo_APIBlank;
    case DemoScene::BlankCustomization: return s.path_demo_Customization;
    case DemoScene::BlankOverrideInputs: return s.path_demo_OverrideInputs;
    case DemoScene::CityAI: return s.path_demo_CityWithAI;
    default: return {}; // the online scene list is not part of this build; the rest have no scene
    }
}

void VEKO_UI_SceneSelector::OnClick() {
    const VEKO_DemoScenes* scenes = VEKO_DemoScenes::Instance();
    if (!scenes) return;
    // The path is a copy, so the empty test and the load work on the same text. PhotonLobby, for
    // example, reaches the default case, gives an empty string and stops at the next line.
    const std::string path = ScenePath(*scenes, demoScene);
    if (path.empty()) return;
    platform::Scenes::load(path);
}

// The names stand in the order of the DemoScene enumerators, one for each of the 18; keep both
// lists in step.
PLATFORM_REGISTER_ENUM(VEKO_UI_SceneSelector::DemoScene, "AIO", "City", "CitySelectVehicle", "Damage", "Transport",
                       "Blank", "BlankAPI", "BlankCustomization", "BlankOverrideInputs", "PhotonLobby", "PhotonCity",
                       "CityAI", "CityEnterExitFPS", "CityEnterExitTPS", "BlankEnterExitFPS", "BlankEnterExitTPS",
                       "CityTraffic", "Mirror");
PLATFORM_REGISTER_COMPONENT(VEKO_UI_SceneSelector, VEKO_UIComponent) {
    t.field("demoScene", &VEKO_UI_SceneSelector::demoScene);
    t.field("sceneIndex", &VEKO_UI_SceneSelector::sceneIndex);
}
