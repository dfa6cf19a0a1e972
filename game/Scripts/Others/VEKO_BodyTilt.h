#pragma once
// Body lean add-on.
// Only what the car framework needs so far; the module's own behaviour
// comes with its feature.

#include "Base/VEKO_Component.h"

class VEKO_BodyTilt : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_BodyTilt)
public:
    int executionPriority() const override { return 10; }
    // Reset on enabling or disabling.
    void Reload() {}
};
