#pragma once
// The hitch trigger, on a car (its add-on) and on a trailer. When the car's
// attacher touches a trailer's, the trailer hitches to the car; the car's
// attacher then records the trailer. Works without a car (the trailer's own).

#include "Base/VEKO_Component.h"

#include "platform/base/Ref.h"

namespace platform {
class BoxCollider;
}
class VEKO_TrailerController;

class VEKO_TrailerAttacher : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_TrailerAttacher)
public:
    platform::Ref<platform::BoxCollider> trigger;
    platform::Ref<VEKO_TrailerController> attachedTrailer; // on the car's attacher: the hitched trailer

    // The trailer controller among the parents, inactive ones included.
    VEKO_TrailerController* Trailer();

protected:
    void onTriggerEnter(platform::Collider& other) override;

private:
    platform::Ref<VEKO_TrailerController> _trailer;
    bool _trailerLooked = false;
};
