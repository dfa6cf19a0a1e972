#pragma once
// A repair zone: a car whose collider enters the trigger volume is asked
// for a full repair (its damage module's repairNow), carried out next frame.

#include "Base/VEKO_GenericComponent.h"

class VEKO_RepairStation : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_RepairStation)
public:
    void onTriggerEnter(platform::Collider& other) override;
};
