#include "Others/VEKO_SkidmarksManager.h"

#include "platform/core/TypeRegistry.h"

#include <mutex>

void VEKO_SkidmarksManager::onCreate() {
    VEKO_GenericComponent::onCreate();
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (m_Instance.missing()) m_Instance = this;
}

int VEKO_SkidmarksManager::AddSkidMark(const platform::Vec3& /*pos*/, const platform::Vec3& /*normal*/,
                                       float /*intensity*/, float /*width*/, int /*lastIndex*/, int /*groundIndex*/) {
    return -1;
}

PLATFORM_REGISTER_COMPONENT(VEKO_SkidmarksManager, VEKO_GenericComponent) {}
