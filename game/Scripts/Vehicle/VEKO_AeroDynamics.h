#pragma once
// Aerodynamic drag and downforce on the car body.
// Only what the car framework needs so far; the module's own behaviour
// comes with its feature.

#include "Base/VEKO_Component.h"

class VEKO_AeroDynamics : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_AeroDynamics)
public:
    // Reset on enabling or disabling.
    void Reload() {}
};
