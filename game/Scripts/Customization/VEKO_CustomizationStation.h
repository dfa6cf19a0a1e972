#pragma once
// Zone that opens the in-game customisation panel of the HUD when a car
// with a customiser drives in. Leaving changes nothing.

#include "Base/VEKO_GenericComponent.h"

class VEKO_CustomizationStation : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_CustomizationStation)
public:
    void onTriggerEnter(platform::Collider& other) override;
};
