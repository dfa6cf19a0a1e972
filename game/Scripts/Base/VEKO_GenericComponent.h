#pragma once
// Base of the framework's scene helpers that are not car modules (cameras,
// zones, trailer, spawner, garage, singletons), with lazy access to the
// shared settings copies and the scene manager.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"

class VEKO_Settings;
class VEKO_GroundMaterials;
class VEKO_SceneManager;

class VEKO_GenericComponent : public platform::Component {
    PLATFORM_COMPONENT(VEKO_GenericComponent)
public:
    VEKO_Settings* VEKOSettings();
    VEKO_GroundMaterials* VEKOGroundMaterials();
    VEKO_SceneManager* VEKOSceneManager();

private:
    platform::Ref<VEKO_Settings> _VEKOSettings;
    platform::Ref<VEKO_GroundMaterials> _VEKOGroundMaterials;
    platform::Ref<VEKO_SceneManager> _VKOSceneManager;
};
