/*
 * Resolves the settings and the scene manager on first use, and again whenever the cached
 * reference is missing, so a destroyed one is replaced at the next call.
 */
#include "Base/VEKO_UIComponent.h"

#include "Base/VEKO_Singleton.h"
#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Data Assets/VEKO_Settings.h"
#include "Manager/VEKO_SceneManager.h"

#include "platform/core/TypeRegistry.h"

VEKO_Settings* VEKO_UIComponent::VEKOSettings() {
    if (_VEKOSettings.missing()) _VEKOSettings = VEKO_RuntimeSettings::VEKOSettingsInstance();
    return _VEKOSettings.get();
}

VEKO_SceneManager* VEKO_UIComponent::VEKOSceneManager() {
    // Instance() makes a manager when the scene has none.
    if (_VKOSceneManager.missing()) _VKOSceneManager = VEKO_Singleton<VEKO_SceneManager>::Instance();
    return _VKOSceneManager.get();
}

PLATFORM_REGISTER_COMPONENT(VEKO_UIComponent, platform::Component) {}
