#pragma once
// Contact and wheel particles. Only what the car framework needs so far;
// the module's own behaviour comes with its feature.

#include "Base/VEKO_Component.h"

class VEKO_Particles : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Particles)
public:
    // Forwarded by the car: contact start, ongoing contact and contact end.
    void OnCollision(const platform::Collision& /*collision*/) {}
    void OnContactStay(const platform::Collision& /*collision*/) {}
    void OnContactExit(const platform::Collision& /*collision*/) {}
};
