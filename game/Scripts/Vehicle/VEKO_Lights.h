#pragma once
// The car's lamps and their switches. Only what the car framework needs so
// far; the module's own behaviour comes with its feature.

#include "Base/VEKO_Component.h"

#include <vector>

class VEKO_Light;

class VEKO_Lights : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Lights)
public:
    int executionPriority() const override { return -5; }

    // Reset on enabling or disabling.
    void Reload() {}
    // Adds a lamp that registered with the car, once.
    void RegisterLight(VEKO_Light* light);

    std::vector<platform::Ref<VEKO_Light>> lights;
    bool lowBeamHeadlights = false;
    bool highBeamHeadlights = false;
    bool indicatorsLeft = false;
    bool indicatorsRight = false;
    bool indicatorsAll = false;
    float indicatorTimer = 0.0f; // s into the current blink cycle; lamps are lit below 0.5
};
