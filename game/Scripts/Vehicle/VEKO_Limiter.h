#pragma once
// Per-gear speed limiter add-on.
// Only what the car framework needs so far; the module's own behaviour
// comes with its feature.

#include "Base/VEKO_Component.h"

class VEKO_Limiter : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Limiter)
public:
    // Reset on enabling or disabling.
    void Reload() {}
};
