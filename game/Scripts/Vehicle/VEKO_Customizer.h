#pragma once
// Loads, applies and saves the car's customisation loadout.
// Only what the car framework needs so far; the module's own behaviour
// comes with its feature.

#include "Base/VEKO_Component.h"

class VEKO_Customizer : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Customizer)
public:
    int executionPriority() const override { return 10; }
    // Reset on enabling or disabling.
    void Reload() {}
};
