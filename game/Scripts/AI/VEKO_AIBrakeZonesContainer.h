#pragma once
// Groups a scene's AI brake zones and keeps them on the ray-ignoring layer,
// so the AI's rays and the waypoint placing ray pass through them.

#include "Base/VEKO_GenericComponent.h"

#include "platform/base/Ref.h"

#include <vector>

class VEKO_AIBrakeZone;

class VEKO_AIBrakeZonesContainer : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_AIBrakeZonesContainer)
public:
    std::vector<platform::Ref<VEKO_AIBrakeZone>> brakeZones;

    // Replaces the list by every zone below the container, inactive ones included.
    void GetAllBrakeZones();

protected:
    void onCreate() override;
};
