#pragma once
// A trailer's root component. Only what the car framework reads so far (the
// hitched flag); hitching and towing come with the trailer's own feature.

#include "Base/VEKO_GenericComponent.h"

class VEKO_TrailerController : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_TrailerController)
public:
    bool attached = false; // the hitch joint is connected to a body

    // Unhitches the trailer; empty until hitching lands.
    void DetachTrailer() {}
};
