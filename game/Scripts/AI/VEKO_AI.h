#pragma once
// The AI driver add-on.
// Only what the car framework needs so far; the module's own behaviour
// comes with its feature.

#include "Base/VEKO_Component.h"

class VEKO_AI : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_AI)
public:
    // Reset on enabling or disabling.
    void Reload() {}
};
