#pragma once
// The car's exhausts (smoke and flames).
// Only what the car framework needs so far; the module's own behaviour
// comes with its feature.

#include "Base/VEKO_Component.h"

class VEKO_Exhausts : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Exhausts)
public:
    int executionPriority() const override { return -5; }
    // The first exhaust's pop flag: 1 popping, 0 not, -1 without an exhaust.
    int FirstExhaustPopping() const { return -1; }
};
