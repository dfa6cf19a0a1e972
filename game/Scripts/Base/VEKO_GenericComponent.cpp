/*
 * Gives scene helpers access to the shared assets and the scene manager through cached references,
 * each fetched on first use and again whenever its target has gone missing, so callers should ask
 * the getter each time instead of keeping the pointer.
 */
#include "Base/VEKO_GenericComponent.h"

#include "Base/VEKO_Singleton.h"
#include "Data Assets/VEKO_GroundMaterials.h"
#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Data Assets/VEKO_Settings.h"
#include "Manager/VEKO_SceneManager.h"

#include "platform/core/TypeRegistry.h"

VEKO_Settings* VEKO_GenericComponent::VEKOSettings() {
    if (_VEKOSettings.missing()) _VEKOSettings = VEKO_RuntimeSettings::VEKOSettingsInstance();
    return _VEKOSettings.get();
}

VEKO_GroundMaterials* VEKO_GenericComponent::VEKOGroundMaterials() {
    if (_VEKOGroundMaterials.missing()) _VEKOGroundMaterials = VEKO_RuntimeSettings::VEKOGroundMaterialsInstance();
    return _VEKOGroundMaterials.get();
}

VEKO_SceneManager* VEKO_GenericComponent::VEKOSceneManager() {
    if (_VKOSceneManager.missing()) _VKOSceneManager = VEKO_Singleton<VEKO_SceneManager>::Instance();
    return _VKOSceneManager.get();
}

PLATFORM_REGISTER_COMPONENT(VEKO_GenericComponent, platform::Component) {}
