#pragma once
// The car's add-on registry: a car module on a direct child of the car
// holding the optional add-ons. Each getter returns its slot, refilled from
// the registry's direct children when missing; registration also writes
// the slots.

#include "Base/VEKO_Component.h"

class VEKO_Nos;
class VEKO_Visual_Dashboard;
class VEKO_Exterior_Cameras;
class VEKO_Exhausts;
class VEKO_AI;
class VEKO_Recorder;
class VEKO_TrailerAttacher;
class VEKO_Limiter;
class VEKO_WheelBlur;
class VEKO_FuelTank;
class VEKO_BodyTilt;

class VEKO_OtherAddons : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_OtherAddons)
public:
    int executionPriority() const override { return -5; }

    VEKO_Nos* Nos();
    VEKO_Visual_Dashboard* Dashboard();
    VEKO_Exterior_Cameras* ExteriorCameras();
    VEKO_Exhausts* Exhausts();
    VEKO_AI* AI();
    VEKO_Recorder* Recorder();
    VEKO_TrailerAttacher* TrailAttacher();
    VEKO_Limiter* Limiter();
    VEKO_WheelBlur* WheelBlur();
    VEKO_FuelTank* FuelTank();
    VEKO_BodyTilt* BodyTilt();

    platform::Ref<VEKO_Nos> _nos;
    platform::Ref<VEKO_Visual_Dashboard> _dashboard;
    platform::Ref<VEKO_Exterior_Cameras> _exteriorCameras;
    platform::Ref<VEKO_Exhausts> _exhausts;
    platform::Ref<VEKO_AI> _AI;
    platform::Ref<VEKO_Recorder> _recorder;
    platform::Ref<VEKO_TrailerAttacher> _trailerAttacher;
    platform::Ref<VEKO_Limiter> _limiter;
    platform::Ref<VEKO_WheelBlur> _wheelBlur;
    platform::Ref<VEKO_FuelTank> _fuelTank;
    platform::Ref<VEKO_BodyTilt> _bodyTilt;
};
