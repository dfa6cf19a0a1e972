#pragma once
// Distance level of detail of the car's effects.
// Only what the car framework needs so far; the module's own behaviour
// comes with its feature.

#include "Base/VEKO_Component.h"

class VEKO_Lod : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Lod)
public:
    int executionPriority() const override { return 10; }
    // Reset on enabling or disabling.
    void Reload() {}
};
