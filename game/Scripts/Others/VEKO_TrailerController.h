#pragma once
// A trailer's root component. Only what the car framework reads so far (the
// hitched flag); hitching and towing come with the trailer's own feature.

#include "Base/VEKO_GenericComponent.h"

#include "platform/core/Object.h"
#include "platform/math/Math.h"

class VEKO_TrailerController : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_TrailerController)
public:
    bool attached = false; // the hitch joint is connected to a body

    // Chase-camera framing of the car and trailer together.
    bool manualSetCameraDistanceAndHeight = false; // use the two values below instead of auto-focus
    float TPSDistance = 20.0f;                     // m
    float TPSHeight = 6.0f;                        // m
    // World position of the trailer's centre (its transform until hitching lands).
    platform::Vec3 CenterPosition() const { return object().position(); }

    // Unhitches the trailer; empty until hitching lands.
    void DetachTrailer() {}
};
