#pragma once
// Base of the framework's interface scripts, with lazy access to the shared
// settings copy and the scene manager.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"

class VEKO_Settings;
class VEKO_SceneManager;

class VEKO_UIComponent : public platform::Component {
    PLATFORM_COMPONENT(VEKO_UIComponent)
public:
    VEKO_Settings* VEKOSettings();
    VEKO_SceneManager* VEKOSceneManager();

private:
    platform::Ref<VEKO_Settings> _VEKOSettings;
    platform::Ref<VEKO_SceneManager> _VKOSceneManager;
};
