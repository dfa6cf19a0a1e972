#pragma once
// Starts the ad kit once per process; IsInitialized turns true when the kit
// reports its start and stays so across scene loads.

#include "platform/core/Component.h"

class StartAdMob : public platform::Component {
    PLATFORM_COMPONENT(StartAdMob)
public:
    static inline bool IsInitialized = false;

    // Back to a process that never started the kit (test fixtures).
    static void Reset();

protected:
    void onCreate() override;
};
