#include "Others/VEKO_SkidmarksManager.h"

#include "platform/core/TypeRegistry.h"

int VEKO_SkidmarksManager::AddSkidMark(const platform::Vec3& /*pos*/, const platform::Vec3& /*normal*/,
                                       float /*intensity*/, float /*width*/, int /*lastIndex*/, int /*groundIndex*/) {
    return -1;
}

PLATFORM_REGISTER_COMPONENT(VEKO_SkidmarksManager, VEKO_GenericComponent) {}
