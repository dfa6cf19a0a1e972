#pragma once
// The hitch trigger on a car (its add-on) and on a trailer. Works without a
// car. Only what the car framework reads so far; hitching comes with the
// trailer's own feature.

#include "Base/VEKO_Component.h"

class VEKO_TrailerController;

class VEKO_TrailerAttacher : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_TrailerAttacher)
public:
    platform::Ref<VEKO_TrailerController> attachedTrailer; // on the car's attacher: the hitched trailer
};
