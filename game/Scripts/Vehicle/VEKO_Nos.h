#pragma once
// Nitrous add-on. Only what the car framework needs so far; the module's
// own behaviour comes with its feature.

#include "Base/VEKO_Component.h"

class VEKO_Nos : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Nos)
public:
    // Reset on enabling or disabling.
    void Reload() { nosInUse = false; }

    bool nosInUse = false; // nitrous is being used this frame
};
