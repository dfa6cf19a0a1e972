#include "Others/VEKO_TrailerAttacher.h"

#include "Others/VEKO_TrailerController.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

VEKO_TrailerController* VEKO_TrailerAttacher::Trailer() {
    if (!_trailerLooked) {
        _trailer = getComponentInParent<VEKO_TrailerController>(true);
        _trailerLooked = true;
    }
    return _trailer.get();
}

void VEKO_TrailerAttacher::onTriggerEnter(platform::Collider& other) {
    VEKO_TrailerAttacher* theirs = other.object().getComponent<VEKO_TrailerAttacher>();
    VEKO_TrailerController* trailer = theirs ? theirs->Trailer() : nullptr;
    if (!trailer || trailer == Trailer()) return;
    // Only a hitch that took is recorded: a trailer another car tows, or one
    // still cooling down, must not become ours to detach.
    if (VEKO_CarController* car = CarController())
        if (trailer->AttachTrailer(car)) attachedTrailer = trailer;
}

PLATFORM_REGISTER_COMPONENT(VEKO_TrailerAttacher, VEKO_Component) {
    t.field("trigger", &VEKO_TrailerAttacher::trigger);
    t.field("attachedTrailer", &VEKO_TrailerAttacher::attachedTrailer);
}
