#pragma once
// A light bar fitted to the car: its object is the bar, and the light sets
// that flash it live inside that object.

#include "Base/VEKO_Component.h"

class VEKO_VehicleUpgrade_Siren : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_Siren)
public:
    void Reload() {}
};
