#include "Manager/VEKO_SceneManager.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_COMPONENT(VEKO_SceneManager, VEKO_GenericComponent) {}
