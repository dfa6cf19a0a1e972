/*
 * Copies this component's FOV into the targetFOV of the rig found among its parents at creation;
 * with no rig, the frame update does nothing.
 */
#include "Camera/VEKO_FOVForCinematicCamera.h"

#include "Camera/VEKO_CinematicCamera.h"

#include "platform/core/TypeRegistry.h"

void VEKO_FOVForCinematicCamera::onCreate() {
    cinematicCamera = getComponentInParent<VEKO_CinematicCamera>(true);
}

void VEKO_FOVForCinematicCamera::onFrame() {
    if (VEKO_CinematicCamera* rig = cinematicCamera.get()) rig->targetFOV = FOV;
}

PLATFORM_REGISTER_COMPONENT(VEKO_FOVForCinematicCamera, VEKO_GenericComponent) {
    t.field("FOV", &VEKO_FOVForCinematicCamera::FOV);
}
