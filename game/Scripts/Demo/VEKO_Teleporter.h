#pragma once
// Zone that moves a car driving in to spawnPoint, velocities reset, with a
// hitched trailer. Other trigger volumes are ignored.

#include "Base/VEKO_GenericComponent.h"

#include "platform/core/Object.h"
#include "platform/base/Ref.h"

class VEKO_Teleporter : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_Teleporter)
public:
    platform::Ref<platform::Object> spawnPoint; // the destination

    void onTriggerEnter(platform::Collider& other) override;
};
