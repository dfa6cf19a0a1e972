#pragma once
// Hood and wheel camera mounts of the car.
// Only what the car framework needs so far; the module's own behaviour
// comes with its feature.

#include "Base/VEKO_Component.h"

class VEKO_Exterior_Cameras : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Exterior_Cameras)
public:
};
