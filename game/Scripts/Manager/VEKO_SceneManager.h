#pragma once
// The vehicle framework's scene singleton. Only what the car framework
// needs so far (its priority and the process-wide multithreading flag);
// the car list, player car and probes come with its own feature.

#include "Base/VEKO_Singleton.h"

class VEKO_SceneManager : public VEKO_Singleton<VEKO_SceneManager> {
    PLATFORM_COMPONENT(VEKO_SceneManager)
public:
    int executionPriority() const override { return -50; }

    // Background passes may be used; false until the start-up probe ends.
    static inline bool multithreadingSupported = false;
};
