#pragma once
// Fuel tank add-on.
// Only what the car framework needs so far; the module's own behaviour
// comes with its feature.

#include "Base/VEKO_Component.h"

class VEKO_FuelTank : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_FuelTank)
public:
    // Reset on enabling or disabling.
    void Reload() {}
};
