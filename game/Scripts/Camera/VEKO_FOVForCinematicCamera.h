#pragma once
// Placed on an animated child of the cinematic rig: feeds the rig's field of
// view every frame.

#include "Base/VEKO_GenericComponent.h"

#include "platform/base/Ref.h"

class VEKO_CinematicCamera;

class VEKO_FOVForCinematicCamera : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_FOVForCinematicCamera)
public:
    platform::Ref<VEKO_CinematicCamera> cinematicCamera; // nearest rig among the parents
    float FOV = 30.0f;                                   // degrees

protected:
    void onCreate() override;
    void onFrame() override;
};
