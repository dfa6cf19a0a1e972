#pragma once
// Car add-on that finds the car's hood and wheel camera mounts.

#include "Base/VEKO_Component.h"

#include "platform/base/Ref.h"

class VEKO_HoodCamera;
class VEKO_WheelCamera;

class VEKO_Exterior_Cameras : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Exterior_Cameras)
public:
    // The cached mount, else the first one among the car's children
    // (inactive ones included); none without a car.
    VEKO_HoodCamera* HoodCamera();
    VEKO_WheelCamera* WheelCamera();

    platform::Ref<VEKO_HoodCamera> _hoodCamera;
    platform::Ref<VEKO_WheelCamera> _wheelCamera;
};
